#include "FriendReminders/UI/FriendReminderEmptyLine.h"

#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"

#include <QVBoxLayout>

namespace vellomark {

FriendReminderEmptyLine::FriendReminderEmptyLine(ui::TextProvider text, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    // 14 points above and below: with a Chinese line the whole line still fits the lists'
    // lowest frames.
    column->setContentsMargins(0, 14, 0, 14);
    label_ =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), RootTheme::secondaryText(), 0, this);
    label_->setAlignment(Qt::AlignHCenter);
    label_->setText(std::move(text));
    // Centred when a list gives the line a taller frame.
    column->addStretch(1);
    column->addWidget(label_);
    column->addStretch(1);
}

void FriendReminderEmptyLine::setText(ui::TextProvider text)
{
    label_->setText(std::move(text));
}

QString FriendReminderEmptyLine::text() const
{
    return label_->text();
}

} // namespace vellomark
