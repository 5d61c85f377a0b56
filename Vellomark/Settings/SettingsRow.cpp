#include "Settings/SettingsRow.h"

#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTheme.h"
#include "UI/Accessibility.h"
#include "UI/Fonts.h"
#include "UI/TextLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vellomark {

SettingsRow::SettingsRow(ui::TextProvider title, ui::TextProvider subtitle, QWidget* accessory,
                         QWidget* parent)
    : QWidget(parent),
      title_(new ui::TextLabel(ui::systemFont(17, ui::FontWeight::bold), SettingsTheme::primaryText(), 2)),
      subtitle_(
          new ui::TextLabel(ui::systemFont(15, ui::FontWeight::semibold), SettingsTheme::secondaryText(), 3)),
      accessory_(accessory)
{
    title_->setText(title);
    subtitle_->setText(subtitle);
    // A switch or a menu has no words of its own: a screen reader names it after the row.
    QWidget* control =
        accessory_ != nullptr && accessory_->focusProxy() != nullptr ? accessory_->focusProxy() : accessory_;
    if (qobject_cast<QComboBox*>(control) != nullptr) {
        // On Linux a screen reader reads a menu's choice as its name and what it sets from the
        // label beside it that names it as its buddy; that label is not drawn.
        auto* label = new QLabel(control->parentWidget() != nullptr ? control->parentWidget() : this);
        label->setBuddy(control);
        label->hide();
        ui::applyLanguage(label, [label, title](const AppCopy& copy) { label->setText(title(copy)); });
    }
    if (qobject_cast<SettingsSwitch*>(control) != nullptr || qobject_cast<QComboBox*>(control) != nullptr) {
        ui::setAccessibleText(control, std::move(title), std::move(subtitle));
    }
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(5);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 18, 0, 18);
    layout->setSpacing(0);
    layout->addLayout(texts, 1);
    layout->addSpacing(16 + 22);
    if (accessory_) {
        accessory_->setSizePolicy(QSizePolicy::Fixed, accessory_->sizePolicy().verticalPolicy());
        layout->addWidget(accessory_, 0, Qt::AlignVCenter);
    }
    setMinimumHeight(76);
}

} // namespace vellomark
