/*
 * Gives a text label the font and colour of a column title and moves the title provider into it.
 */
#include "FriendReminders/UI/FriendModalHeaderText.h"

#include "UI/Fonts.h"
#include "UI/RootTheme.h"

namespace vellomark {

FriendModalHeaderText::FriendModalHeaderText(ui::TextProvider title, QWidget* parent)
    : ui::TextLabel(ui::systemFont(12, ui::FontWeight::bold), RootTheme::secondaryText(), 1, parent)
{
    setText(std::move(title));
}

} // namespace vellomark
