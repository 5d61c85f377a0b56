/*
 * Sets up the shared segmented control for the editor: editorStyle fills in a Style and the
 * constructor passes it to the base class.
 */
#include "Today/TaskEditorPrioritySelector.h"

namespace vellomark {

namespace {

ui::PrioritySegmentedControl::Style editorStyle()
{
    ui::PrioritySegmentedControl::Style style;
    style.height = TaskEditorPrioritySelector::kHeight;
    style.fontPointSize = 16;
    style.dotSpacing = 10;
    style.cornerRadius = 10;
    style.selectedFillOpacity = 0.07;
    style.clipsToFrame = true;
    style.centresOnLetters = true;
    // Both sizes share kHeight with style.height, so they differ only in width, 420 against 180.
    style.preferredSize = {420, TaskEditorPrioritySelector::kHeight};
    style.minimumSize = {180, TaskEditorPrioritySelector::kHeight};
    style.pointingCursor = true;
    return style;
}

} // namespace

TaskEditorPrioritySelector::TaskEditorPrioritySelector(ui::LanguageSource& language, QWidget* parent)
    : ui::PrioritySegmentedControl(editorStyle(), language, parent)
{
}

} // namespace vellomark
