/*
 * Builds a fixed column of a header and section buttons, and keeps the buttons in step with a
 * selection that its owner decides. A click only emits selectionRequested(); the highlight moves
 * when the owner answers with setSelection(). The keyboard group reads the same selection_ through
 * a callback, so mouse, keyboard and highlight all follow one value.
 */
#include "MainWindow/RootSidebar.h"

#include "MainWindow/AccountPlaneAvatar.h"
#include "MainWindow/SidebarItemButton.h"
#include "UI/Fonts.h"
#include "UI/KeyboardGroup.h"
#include "UI/LanguageSource.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellomark {

RootSidebar::RootSidebar(ui::LanguageSource& language, QWidget* parent) : QWidget(parent)
{
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 52, 0, 0);
    column->setSpacing(32);

    auto* header = new QWidget(this);
    // The fixed widths fill the column exactly with their side margins: 32 + 214 + 24 here and 24
    // + 222 + 24 for the list both make kWidth, 270. Change them together.
    header->setFixedWidth(214);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(14);
    avatar_ = new AccountPlaneAvatar(58, 44, header);
    auto* name =
        new ui::TextLabel(ui::systemFont(24, ui::FontWeight::bold), RootTheme::primaryText(), 1, header);
    name->setText(QStringLiteral("Vellomark"));
    headerRow->addWidget(avatar_, 0, Qt::AlignVCenter);
    headerRow->addWidget(name, 1, Qt::AlignVCenter);
    auto* headerLine = new QHBoxLayout;
    headerLine->setContentsMargins(32, 0, 24, 0);
    headerLine->addWidget(header, 0, Qt::AlignLeft);
    headerLine->addStretch(1);
    column->addLayout(headerLine);

    auto* list = new QWidget(this);
    list->setFixedWidth(222);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    for (MainWindowSection section : sidebarItems()) {
        auto* button = new SidebarItemButton(section, list);
        listColumn->addWidget(button);
        buttons_.append(button);
        // The section is captured by value, since the loop variable is gone by the time of a
        // click.
        connect(button, &QAbstractButton::clicked, this,
                [this, section] { emit selectionRequested(section); });
    }
    auto* listLine = new QHBoxLayout;
    listLine->setContentsMargins(24, 0, 24, 0);
    listLine->addWidget(list, 0, Qt::AlignLeft);
    column->addLayout(listLine);
    column->addStretch(1);
    group_ = new ui::KeyboardGroup(
        list, Qt::Vertical, [](const AppCopy& copy) { return copy.pick("Sections", "栏目"); }, language);
    group_->setMembers(QList<QAbstractButton*>(buttons_.begin(), buttons_.end()),
                       ui::RingShape::roundedRect(8));
    group_->setSelection([this](const QAbstractButton* button) {
        // The cast holds because the group's members are taken from buttons_, which contains only
        // SidebarItemButton objects.
        return static_cast<const SidebarItemButton*>(button)->item() == selection_;
    });

    ui::applyLanguage(
        this,
        [this](const AppCopy& copy) {
            for (SidebarItemButton* button : buttons_) {
                // Titles are set here rather than in the loop that creates the buttons, so a
                // language change can replace them.
                button->setTitle(title(button->item(), copy));
            }
        },
        language);
}

void RootSidebar::setSelection(MainWindowSection selection)
{
    // Stored before the group is told, because the group's callback compares each button with
    // selection_. No signal is emitted, so the owner can call this while handling
    // selectionRequested() without starting a loop.
    selection_ = selection;
    for (SidebarItemButton* button : buttons_) {
        button->setSelected(button->item() == selection);
    }
    group_->selectionChanged();
}

SidebarItemButton* RootSidebar::button(MainWindowSection section) const
{
    for (SidebarItemButton* button : buttons_) {
        if (button->item() == section) {
            return button;
        }
    }
    // A section without a button, such as diagnostics, ends here, so callers must check for null.
    return nullptr;
}

void RootSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), RootTheme::sidebarBackground());
}

} // namespace vellomark
