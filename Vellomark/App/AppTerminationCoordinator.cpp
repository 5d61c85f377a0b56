#include "App/AppTerminationCoordinator.h"

#include "Core/AppTerminationState.h"
#include "Core/NotificationHub.h"
#include "UI/SheetPresenter.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace vellomark {

namespace {

// A visible dialog shown over `window` (its parent widget lives in `window`) and not yet
// handled.
QDialog* nextAttachedSheet(QWidget* window)
{
    const auto dialogs = window->findChildren<QDialog*>();
    for (QDialog* dialog : dialogs) {
        if (dialog->isVisible() && dialog->isWindow() && dialog->parentWidget() &&
            dialog->parentWidget()->window() == window) {
            return dialog;
        }
    }
    return nullptr;
}

// The open in-window sheets anywhere in `window` (on the window itself or on any view inside
// it), topmost first: a later sheet on a host lies over the earlier ones.
QList<QPointer<ui::SheetPresenter>> inWindowSheets(QWidget* window)
{
    QList<QPointer<ui::SheetPresenter>> sheets;
    const auto found = window->findChildren<ui::SheetPresenter*>();
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        sheets << *it;
    }
    return sheets;
}

void endSheet(QDialog* sheet)
{
    QPointer<QDialog> guard(sheet);
    sheet->done(QDialog::Rejected);
    if (guard) {
        guard->hide();
    }
}

} // namespace

void AppTerminationCoordinator::runQuitSequence(bool requestTermination)
{
    if (!AppTerminationState::isTerminating()) {
        AppTerminationState::markTerminating();
        NotificationHub::defaultHub().post(NotificationName::applicationTerminationRequested);
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        }
        dismissAttachedSheets(QApplication::topLevelWidgets());
    }
    if (requestTermination) {
        // Not quit(): that first asks every window to close, and one that refuses (a panel
        // that would ask about its drafts) would cancel the quit.
        QCoreApplication::exit(0);
    }
}

void AppTerminationCoordinator::dismissAttachedSheets(const QList<QWidget*>& windows)
{
    QSet<const QObject*> handled;
    for (QWidget* window : windows) {
        if (!window) {
            continue;
        }
        // Ending one sheet may close or delete others; each is checked when its turn comes.
        for (const QPointer<ui::SheetPresenter>& sheet : inWindowSheets(window)) {
            if (!sheet || !sheet->isOpen() || handled.contains(sheet.data())) {
                continue;
            }
            handled.insert(sheet.data());
            sheet->dismiss();
        }
        while (QDialog* sheet = nextAttachedSheet(window)) {
            if (handled.contains(sheet)) {
                break;
            }
            handled.insert(sheet);
            endSheet(sheet);
        }
    }
    for (QWidget* window : windows) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->parentWidget() || !dialog->isVisible() || handled.contains(dialog)) {
            continue;
        }
        handled.insert(dialog);
        endSheet(dialog);
    }
}

} // namespace vellomark
