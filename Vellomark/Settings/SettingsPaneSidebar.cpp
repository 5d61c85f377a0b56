/*
 * Builds the settings sidebar with one button per pane and keeps the buttons' titles, selection
 * and keyboard group in step. A click only reports the pane through the callback; the highlight
 * moves when setSelectedSection is called. The width follows the longest title and is worked out
 * again on a language change.
 */
#include "Settings/SettingsPaneSidebar.h"

#include "Settings/SettingsPaneButton.h"
#include "Settings/SettingsTheme.h"
#include "UI/KeyboardGroup.h"
#include "UI/LanguageSource.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace vellomark {

SettingsPaneSidebar::SettingsPaneSidebar(std::function<void(SettingsPane)> onSelect, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 28, 16, 0);
    layout->setSpacing(10);
    for (SettingsPane pane : kAllSettingsPanes) {
        auto* button = new SettingsPaneButton(pane);
        connect(button, &QAbstractButton::clicked, this, [onSelect, pane] { onSelect(pane); });
        layout->addWidget(button);
        buttons_.push_back(button);
    }
    layout->addStretch(1);
    group_ = new ui::KeyboardGroup(
        this, Qt::Vertical, [](const AppCopy& copy) { return copy.pick("Settings sections", "设置分区"); });
    group_->setMembers(QList<QAbstractButton*>(buttons_.begin(), buttons_.end()),
                       ui::RingShape::roundedRect(8));
    group_->setSelection([](const QAbstractButton* button) {
        // The cast holds because the group's members come from buttons_ alone.
        return static_cast<const SettingsPaneButton*>(button)->isSelected();
    });
    ui::applyLanguage(this, [this](const AppCopy& copy) {
        // 210 points wide unless a title needs more in the font in use.
        int width = 210;
        for (SettingsPaneButton* button : buttons_) {
            button->setTitle(settingsPaneTitle(button->section(), copy));
            // Must follow setTitle, which sets the accessible name to the visible title.
            button->setAccessibleName(settingsPaneSpokenTitle(button->section(), copy));
            // The 32 covers the layout's two side margins of 16. The smallest hint, 178, gives
            // exactly 210; a hint of 190 gives 222.
            width = std::max(width, button->sizeHint().width() + 32);
        }
        setFixedWidth(width);
    });
}

void SettingsPaneSidebar::setSelectedSection(SettingsPane pane)
{
    for (SettingsPaneButton* button : buttons_) {
        button->setSelected(button->section() == pane);
    }
    // Comes after the loop because the group reads isSelected from the buttons, which must all be
    // up to date.
    group_->selectionChanged();
}

SettingsPaneButton* SettingsPaneSidebar::button(SettingsPane pane) const
{
    // Uses the enumerator's value as an index, which works only while kAllSettingsPanes lists
    // every pane in declaration order.
    return buttons_[static_cast<std::size_t>(pane)];
}

void SettingsPaneSidebar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), SettingsTheme::paneBackground());
}

} // namespace vellomark
