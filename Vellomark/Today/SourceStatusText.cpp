/*
 * Behaves wholly as its base label; only the font, colour and line limit are set here.
 */
#include "Today/SourceStatusText.h"

#include "UI/Fonts.h"
#include "UI/VellomarkTheme.h"

namespace vellomark {

SourceStatusText::SourceStatusText(QWidget* parent)
    : ui::TextLabel(ui::systemFont(12, ui::FontWeight::semibold), VellomarkTheme::secondaryText(), 1, parent)
{
}

} // namespace vellomark
