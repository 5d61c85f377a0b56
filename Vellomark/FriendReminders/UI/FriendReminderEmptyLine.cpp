#include "FriendReminders/UI/FriendReminderEmptyLine.h"

#include "MainWindow/RootTheme.h"
#include "UI/Fonts.h"
#include "UI/TextLabel.h"

#include <QVBoxLayout>

namespace vellomark {

FriendReminderEmptyLine::FriendReminderEmptyLine(ui::TextProvider text, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    auto* label =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), RootTheme::secondaryText(), 0, this);
    label->setAlignment(Qt::AlignHCenter);
    label->setText(std::move(text));
    column->addWidget(label);
}

} // namespace vellomark
