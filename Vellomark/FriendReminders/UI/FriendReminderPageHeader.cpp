/*
 * Stacks a bold title over a smaller, dimmer subtitle. Both texts arrive as providers and are
 * moved into labels owned by this widget; no pointer to the labels is kept, so the texts cannot be
 * replaced after construction.
 */
#include "FriendReminders/UI/FriendReminderPageHeader.h"

#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"

#include <QVBoxLayout>

namespace vellomark {

FriendReminderPageHeader::FriendReminderPageHeader(ui::TextProvider title, ui::TextProvider subtitle,
                                                   QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* titleLabel =
        new ui::TextLabel(ui::systemFont(24, ui::FontWeight::bold), RootTheme::primaryText(), 0, this);
    titleLabel->setText(std::move(title));
    auto* subtitleLabel =
        new ui::TextLabel(ui::systemFont(14, ui::FontWeight::semibold), RootTheme::secondaryText(), 0, this);
    subtitleLabel->setText(std::move(subtitle));
    column->addWidget(titleLabel);
    column->addWidget(subtitleLabel);
}

} // namespace vellomark
