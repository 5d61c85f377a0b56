#include "UI/UndoTarget.h"

#include "UI/WindowOverlay.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace vellomark::ui {

namespace {

// Whether an open sheet or popover of `window` lies over `view`.
bool isCovered(const QWidget* view, QWidget* window)
{
    const QList<WindowOverlay*> overlays = window->findChildren<WindowOverlay*>();
    return std::any_of(overlays.cbegin(), overlays.cend(), [view](const WindowOverlay* overlay) {
        return overlay->isOpen() && overlay->isVisible() && !overlay->isAncestorOf(view);
    });
}

// The focused text field's own undo, when it has something to undo: returns whether it had.
bool undoTyping(QWidget* focus, bool run)
{
    const auto take = [run](auto* editor, bool available) {
        if (available && run) {
            editor->undo();
        }
        return available;
    };
    if (auto* line = qobject_cast<QLineEdit*>(focus); line != nullptr && !line->isReadOnly()) {
        return take(line, line->isUndoAvailable());
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus); text != nullptr && !text->isReadOnly()) {
        return take(text, text->document()->isUndoAvailable());
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus); plain != nullptr && !plain->isReadOnly()) {
        return take(plain, plain->document()->isUndoAvailable());
    }
    return false;
}

QWidget* focusIn(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && focus->window() == window ? focus : nullptr;
}

} // namespace

UndoTarget::UndoTarget(QWidget* view, std::function<bool()> canUndo, std::function<void()> undo)
    : QObject(view), canUndo_(std::move(canUndo)), undo_(std::move(undo))
{
}

QWidget* UndoTarget::view() const
{
    return qobject_cast<QWidget*>(parent());
}

bool UndoTarget::canUndo() const
{
    return canUndo_ && canUndo_();
}

UndoTarget* UndoTarget::targetIn(QWidget* window)
{
    if (window == nullptr) {
        return nullptr;
    }
    const QList<UndoTarget*> targets = window->findChildren<UndoTarget*>();
    const auto reachable = [window](const UndoTarget* target) {
        const QWidget* view = target->view();
        return view != nullptr && view->isVisible() && view->isEnabled() && !isCovered(view, window) &&
               target->canUndo();
    };
    // The view holding the focus first, then any other shown one.
    if (QWidget* focus = focusIn(window)) {
        for (UndoTarget* target : targets) {
            if ((target->view() == focus || target->view()->isAncestorOf(focus)) && reachable(target)) {
                return target;
            }
        }
    }
    const auto it = std::find_if(targets.cbegin(), targets.cend(), reachable);
    return it == targets.cend() ? nullptr : *it;
}

bool UndoTarget::canUndoIn(QWidget* window)
{
    return undoTyping(focusIn(window), false) || targetIn(window) != nullptr;
}

bool UndoTarget::undoIn(QWidget* window)
{
    if (undoTyping(focusIn(window), true)) {
        return true;
    }
    UndoTarget* target = targetIn(window);
    if (target == nullptr) {
        return false;
    }
    const auto undo = target->undo_; // taking it back may delete the target
    undo();
    return true;
}

} // namespace vellomark::ui
