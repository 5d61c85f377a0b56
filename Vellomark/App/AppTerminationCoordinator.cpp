#include "App/AppTerminationCoordinator.h"

#include "BundleInfo.h"
#include "Capture/ScreenCaptureSelectionSession.h"
#include "Core/AppTerminationState.h"
#include "Core/NotificationHub.h"
#include "Platform/LogSink.h"
#include "UI/SheetPresenter.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QThread>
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

AppTerminationCoordinator::LastSave& lastSave()
{
    static AppTerminationCoordinator::LastSave saving;
    return saving;
}

// Whether the question about unsaved changes is open now.
bool asking = false;
// Whether a quit the user asked for goes on at the next turn of the event loop.
bool resumeQueued = false;

// Says in the log what is not saved: counts only, never what it holds.
void logUnsaved(const char* event, const UnsavedWork& unsaved)
{
    LogSink::current().write(
        LogLevel::Error, QString::fromLatin1(bundle::kIdentifier), QStringLiteral("privacy"),
        QStringLiteral(
            "event=%1 tasks_changed=%2 tasks_removed=%3 agent_runs=%4 capture_sessions=%5 settings=%6")
            .arg(QLatin1String(event))
            .arg(unsaved.tasksChanged)
            .arg(unsaved.tasksRemoved)
            .arg(unsaved.agentRuns)
            .arg(unsaved.captureSessions)
            .arg(unsaved.settings ? QStringLiteral("true") : QStringLiteral("false")));
}

// The quit's last save: what is still not stored is logged by its counts.
void saveLastTime()
{
    if (lastSave().saveAgain) {
        if (const UnsavedWork unsaved = lastSave().saveAgain(); unsaved.hasRecords() || unsaved.settings) {
            logUnsaved("quit_with_unsaved_changes", unsaved);
        }
    }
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

void AppTerminationCoordinator::setLastSave(LastSave saving)
{
    lastSave() = std::move(saving);
}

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
        // The observers above may have changed records (agent runs end as lost): stored with
        // everything a failed save left pending.
        saveLastTime();
    }
    if (requestTermination) {
        // Not quit(): that first asks every window to close, and one that refuses (a panel
        // that would ask about its drafts) would cancel the quit.
        QCoreApplication::exit(0);
    }
}

void AppTerminationCoordinator::saveAsTheProcessEnds()
{
    // exit() may come from any thread; the stores belong to the GUI thread.
    const QCoreApplication* application = QCoreApplication::instance();
    if (AppTerminationState::isTerminating() || application == nullptr ||
        QThread::currentThread() != application->thread()) {
        return;
    }
    AppTerminationState::markTerminating();
    saveLastTime();
}

void AppTerminationCoordinator::requestQuitFromUser()
{
    if (asking || resumeQueued) {
        return;
    }
    // A screen capture under way ends first, as its Cancel does: its overlay covers the screen
    // above every window, and a question opened now would sit under it, out of sight, with the
    // keyboard. The quit goes on once the capture has taken its cancellation in (on a later
    // turn), so the record of it is among what the last save stores.
    if (!AppTerminationState::isTerminating() &&
        ScreenCaptureSelectionSession::cancelActiveSessions(QCoreApplication::instance(), [] {
            resumeQueued = false;
            requestQuitFromUser();
        })) {
        resumeQueued = true;
        return;
    }
    const LastSave& saving = lastSave();
    if (!AppTerminationState::isTerminating() && saving.saveAgain && saving.ask) {
        UnsavedWork unsaved = saving.saveAgain();
        while (unsaved.hasRecords() && unsaved.retryable) {
            logUnsaved("quit_asks_about_unsaved_changes", unsaved);
            asking = true;
            const UnsavedAnswer answer = saving.ask(unsaved);
            asking = false;
            if (AppTerminationState::isTerminating()) {
                return; // a request to end the process came meanwhile and ran the quit
            }
            if (answer == UnsavedAnswer::KeepOpen) {
                return;
            }
            if (answer == UnsavedAnswer::QuitAnyway) {
                break;
            }
            unsaved = saving.saveAgain();
        }
    }
    runQuitSequence();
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
