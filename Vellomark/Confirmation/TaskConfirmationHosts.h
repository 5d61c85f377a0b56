#pragma once

#include "UI/SheetPresenter.h"

class QScreen;

namespace vellomark {

namespace ui {
class FloatingPanel;
}
class TaskConfirmationView;

// The two places the confirmation sheet is shown: as a sheet over the main window (the
// capture page) and in a floating panel of its own (the floating capture flow). Either way
// the view's Add to Today and Discard close it after their callback; the user's own way out
// (Escape, closing the window) closes it only while it holds no drafts, without a callback,
// and otherwise opens the discard question.

// Presents `view` (taking ownership) as a sheet over `host`.
ui::SheetPresenter* presentTaskConfirmationSheet(QWidget* host, TaskConfirmationView* view,
                                                 const ui::SheetOptions& options = {});

// Shows `view` (taking ownership) in a floating panel centred on `screen` (the primary
// screen when none is given).
ui::FloatingPanel* showTaskConfirmationPanel(TaskConfirmationView* view, QScreen* screen = nullptr);

} // namespace vellomark
