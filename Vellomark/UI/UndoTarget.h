#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace vellomark::ui {

// What Edit > Undo takes back outside a text field. A view that can take back its last change
// for a while (a page's "Deleted … Undo" message) gives itself an UndoTarget, which lives as
// long as the view. The command asks the window: a text field with the focus undoes its own
// typing; otherwise the target of the view holding the focus, else any shown target of the
// window, takes back its change. Nothing under an open sheet or popover is reached.
class UndoTarget final : public QObject {
    Q_OBJECT
public:
    UndoTarget(QWidget* view, std::function<bool()> canUndo, std::function<void()> undo);

    QWidget* view() const;
    bool canUndo() const;

    // Whether Edit > Undo would take something back in `window` now.
    static bool canUndoIn(QWidget* window);
    // Edit > Undo in `window`; returns whether something was taken back.
    static bool undoIn(QWidget* window);

private:
    // The target that Edit > Undo reaches in `window`, or null.
    static UndoTarget* targetIn(QWidget* window);

    std::function<bool()> canUndo_;
    std::function<void()> undo_;
};

} // namespace vellomark::ui
