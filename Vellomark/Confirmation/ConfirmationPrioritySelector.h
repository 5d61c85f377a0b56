#pragma once

#include "UI/PrioritySegmentedControl.h"

namespace vellomark {

// The confirmation sheet's priority control: the shared three-segment control, 38 points
// high at 14 pt, its selected tint not clipped to the rounded frame.
class ConfirmationPrioritySelector : public ui::PrioritySegmentedControl {
    Q_OBJECT
public:
    explicit ConfirmationPrioritySelector(ui::LanguageSource& language = ui::LanguageSource::shared(),
                                          QWidget* parent = nullptr);
};

} // namespace vellomark
