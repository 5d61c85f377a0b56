#pragma once

#include "UI/PrioritySegmentedControl.h"

namespace vellomark {

// The task editor's priority control: the shared three-segment control at 16 pt bold, at
// least 44 points high and as wide as the room allows, its selected tint clipped to the
// rounded frame.
class TaskEditorPrioritySelector : public ui::PrioritySegmentedControl {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit TaskEditorPrioritySelector(ui::LanguageSource& language, QWidget* parent = nullptr);
};

} // namespace vellomark
