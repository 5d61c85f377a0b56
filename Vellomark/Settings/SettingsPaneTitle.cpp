/*
 * A text label whose font and colour are fixed and whose wording comes from the given provider.
 */
#include "Settings/SettingsPaneTitle.h"

#include "Settings/SettingsTheme.h"
#include "UI/Fonts.h"

namespace vellomark {

SettingsPaneTitle::SettingsPaneTitle(ui::TextProvider title, QWidget* parent)
    : ui::TextLabel(ui::systemFont(25, ui::FontWeight::bold), SettingsTheme::primaryText(), 0, parent)
{
    setText(std::move(title));
}

} // namespace vellomark
