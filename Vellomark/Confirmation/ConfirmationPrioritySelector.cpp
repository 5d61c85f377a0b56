/*
 * Passes a default-constructed style to the shared segmented control and adds no behaviour.
 */
#include "Confirmation/ConfirmationPrioritySelector.h"

namespace vellomark {

ConfirmationPrioritySelector::ConfirmationPrioritySelector(ui::LanguageSource& language, QWidget* parent)
    : ui::PrioritySegmentedControl(Style{}, language, parent)
{
}

} // namespace vellomark
