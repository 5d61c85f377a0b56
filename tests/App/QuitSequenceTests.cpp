/*
 * Drives the ways Vellomark can quit and checks what happens to open windows, sheets, captures and
 * unsaved work on the way. A quit marks AppTerminationState, posts one notification and ends open
 * sheets; a quit by the user first goes through the last save and perhaps a question. The
 * termination state, the notification hub and the installed last save belong to the process, not
 * to a test, so the fixtures reset or disconnect them, and loops over several quits reset the
 * state before each round. The last tests use a fake clock to check when a hidden main window is
 * brought back.
 */
#include "App/AppDelegate.h"
#include "App/AppTerminationCoordinator.h"
#include "App/MainWindowConfigurator.h"
#include "App/UnsavedChangesQuestion.h"
#include "Capture/CaptureOverlayView.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "Capture/ScreenCaptureSelectionSession.h"
#include "Core/AppTerminationState.h"
#include "Core/NotificationHub.h"
#include "UI/SheetPresenter.h"
#include "support/AwaitTask.h"
#include "support/FakeClock.h"
#include "support/FakeScreenRecordingPermission.h"
#include "support/FakeScreenSnapshotSource.h"
#include "support/MemoryLogSink.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

// Counts the termination requests posted on the shared hub. The termination state is reset on both
// sides of a test: before, so that an earlier quit can't make this one look done, and after, so
// that later tests don't start in a quitting application.
class QuitSequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTerminationState::resetForTesting();
        // The lambda holds this fixture's address while the hub lives on after the test, so the
        // connection is kept for TearDown to cut.
        connection = QObject::connect(&NotificationHub::defaultHub(), &NotificationHub::posted,
                                      [this](const QString& name, const QVariant&) {
                                          if (name == NotificationName::applicationTerminationRequested) {
                                              ++terminationPosts;
                                          }
                                      });
    }
    void TearDown() override
    {
        // Cut before the fixture goes away; a later post on the hub would otherwise count into a
        // destroyed object.
        QObject::disconnect(connection);
        AppTerminationState::resetForTesting();
    }

    QMetaObject::Connection connection;
    int terminationPosts = 0;
};

// A sheet that counts how often it is ended.
struct CountingSheet {
    // The parent widget owns the dialog. The lambda keeps the address of this struct, so a
    // CountingSheet must stay where it was built and not be copied or moved while its dialog can
    // still finish.
    explicit CountingSheet(QWidget* parent) : dialog(new QDialog(parent))
    {
        QObject::connect(dialog, &QDialog::finished, [this](int result) {
            ++ends;
            lastResult = result;
        });
        dialog->show();
    }
    QDialog* dialog;
    int ends = 0;
    // Starts at -1, which is neither Rejected (0) nor Accepted (1), so a sheet that was never
    // ended can't pass for a rejected one.
    int lastResult = -1;
};

// Two sheets on one window, since ending the first must not hide the second from the sequence.
// Both have to finish as Rejected, the result of a cancelled dialog.
TEST_F(QuitSequenceTest, EndsEverySheetOnceAndPostsTheRequestOnce)
{
    QWidget window;
    window.show();
    CountingSheet first(&window);
    CountingSheet second(&window);

    AppTerminationCoordinator::runQuitSequence(false);
    EXPECT_TRUE(AppTerminationState::isTerminating());
    EXPECT_EQ(terminationPosts, 1);
    for (const CountingSheet* sheet : {&first, &second}) {
        EXPECT_EQ(sheet->ends, 1);
        EXPECT_EQ(sheet->lastResult, QDialog::Rejected);
        EXPECT_FALSE(sheet->dialog->isVisible());
    }
    // The state is already terminating from the first call, so this one has to leave the count at
    // 1.
    AppTerminationCoordinator::runQuitSequence(false);
    EXPECT_EQ(terminationPosts, 1) << "a repeated quit request posts nothing more";
}

// An in-window sheet that records how it was closed.
struct RecordedSheet {
    // Presents an empty widget as the sheet's content on `host`. With `refusesEscape` the user
    // can't dismiss the sheet, which lets a test show that a quit isn't held up by that setting.
    RecordedSheet(QWidget* host, bool refusesEscape = false)
        : sheet(ui::SheetPresenter::present(host, new QWidget()))
    {
        sheet->setInteractiveDismissDisabled(refusesEscape);
        QObject::connect(sheet, &ui::SheetPresenter::dismissed, [this](bool interactive) {
            ++dismissals;
            byUser = interactive;
        });
    }
    // A guarded pointer, because the sheet is deleted after its dismissal: it turns null then, and
    // the test reads that as proof of the deletion.
    QPointer<ui::SheetPresenter> sheet;
    int dismissals = 0;
    // Copies the signal's `interactive` flag. It stays false when the program ends the sheet, so
    // it has meaning only together with `dismissals`.
    bool byUser = false;
};

// Places sheets where a search of top-level windows alone would miss some: on a window, on a page
// inside it, two on the same page, on the card of another sheet, and on a second window.
TEST_F(QuitSequenceTest, EndsTheInWindowSheetsOfEveryWindowOnce)
{
    QWidget window;
    window.resize(600, 400);
    auto* page = new QWidget(&window);
    page->resize(600, 400);
    QWidget settingsWindow;
    window.show();
    settingsWindow.show();
    RecordedSheet onWindow(&window);
    RecordedSheet onPage(page, true);
    RecordedSheet stacked(page);
    // Nested in the first sheet's own card, so ending `onWindow` also affects the host of this
    // one. It must still report exactly one dismissal, neither lost with its host nor repeated.
    RecordedSheet onCard(onWindow.sheet->card());
    RecordedSheet onSettings(&settingsWindow);

    AppTerminationCoordinator::runQuitSequence(false);
    for (const RecordedSheet* entry : {&onWindow, &onPage, &stacked, &onCard, &onSettings}) {
        EXPECT_EQ(entry->dismissals, 1);
        EXPECT_FALSE(entry->byUser);
    }
    EXPECT_TRUE(ui::SheetPresenter::sheetsOn(&window).isEmpty());
    EXPECT_TRUE(ui::SheetPresenter::sheetsOn(page).isEmpty());
    EXPECT_TRUE(ui::SheetPresenter::sheetsOn(&settingsWindow).isEmpty());
    // No event loop runs in this test, so the pending deletions are delivered by hand. Without
    // this the guarded pointers below would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(onPage.sheet) << "ended sheets go away";
    EXPECT_FALSE(onSettings.sheet);
}

TEST_F(QuitSequenceTest, SheetThatIsAlsoAWindowOfTheListIsEndedOnce)
{
    QWidget window;
    window.show();
    CountingSheet sheet(&window);
    // The dialog can be reached in two ways here, as a sheet attached to `window` and as an entry
    // of the list itself, but it may be ended only once.
    AppTerminationCoordinator::dismissAttachedSheets({&window, sheet.dialog});
    EXPECT_EQ(sheet.ends, 1);
    CountingSheet lone(&window);
    AppTerminationCoordinator::dismissAttachedSheets({lone.dialog});
    EXPECT_EQ(lone.ends, 1) << "a sheet given on its own is ended by the second pass";
}

// A sheet that does not detach when it is ended.
class StubbornSheet final : public QDialog {
public:
    using QDialog::QDialog;
    // Leaves out QDialog::done(), which would hide the dialog and emit finished(). Only the
    // attempt is counted and the result stored.
    void done(int result) override
    {
        ++ends;
        setResult(result);
    }
    // Ignores its argument, so hide() shows the dialog as well and no caller can take it off the
    // screen.
    void setVisible(bool) override { QDialog::setVisible(true); }
    int ends = 0;
};

// Code that went on ending sheets until none was attached would never return here. A single call
// of done() with the sheet still visible shows that the attempt isn't repeated.
TEST_F(QuitSequenceTest, SheetThatStaysAttachedIsNotTriedAgain)
{
    QWidget window;
    window.show();
    auto* stubborn = new StubbornSheet(&window);
    stubborn->show();
    AppTerminationCoordinator::dismissAttachedSheets({&window});
    EXPECT_EQ(stubborn->ends, 1);
    EXPECT_TRUE(stubborn->isVisible());
}

TEST_F(QuitSequenceTest, RunningModalDialogIsAbortedFirst)
{
    QWidget window;
    window.show();
    // Queued before exec(), which blocks, and run by the dialog's own event loop. The quit
    // therefore arrives while the modal dialog is running, and exec() returns only because the
    // sequence ends it.
    QTimer::singleShot(0, [] { AppTerminationCoordinator::runQuitSequence(false); });
    QDialog modal(&window);
    const int result = modal.exec();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(terminationPosts, 1);
}

TEST_F(QuitSequenceTest, CloseHiderHidesUntilTheApplicationQuits)
{
    QWidget window;
    MainWindowCloseHider hider;
    // The filter sees the close event before the window does. By refusing the event and hiding the
    // window it makes close() return false.
    window.installEventFilter(&hider);
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible()) << "closing hides the window";
    window.show();
    // From here the filter has to let the close through, so close() returns true. Were it still
    // refused, an open main window could hold up the quit.
    AppTerminationState::markTerminating();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QuitSequenceTest, EveryOutsideQuitRequestRunsTheSequence)
{
    // Each entry makes one request from outside the coordinator. The loop below expects the same
    // outcome from them: the state set, one post and one ended sheet.
    const struct {
        const char* name;
        std::function<void()> request;
    } paths[] = {
        {"SIGTERM", [] { ::raise(SIGTERM); }},
        {"SIGINT", [] { ::raise(SIGINT); }},
        {"event loop ending",
         [] {
             // Code outside QCoreApplication can't emit this signal directly, so it is invoked by
             // name through the meta-object. Only the signal is sent; the test's application keeps
             // running.
             QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
         }},
        // What the session manager sends at logout and what QCoreApplication::quit() becomes.
        {"the application's quit request",
         [] {
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
         }},
        // A window without the menu (a floating panel): the key still quits.
        {"Ctrl+Q in another window",
         [] {
             QWidget panel(nullptr, Qt::Tool);
             auto* field = new QLineEdit(&panel);
             panel.show();
             field->setFocus();
             QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
             // The key is sent to the focused line edit, so the empty text shows that the shortcut
             // didn't also type a letter there.
             EXPECT_TRUE(field->text().isEmpty());
         }},
    };
    for (const auto& path : paths) {
        // Without this reset the second path would find the application already terminating: the
        // wait would succeed at once and the post count would stay 0.
        AppTerminationState::resetForTesting();
        terminationPosts = 0;
        test::FakeClock clock;
        AppDelegate delegate(clock);
        // Must come before the request. A raised SIGTERM or SIGINT with no handler in place ends
        // the process, and the test run with it.
        delegate.applicationDidFinishLaunching();
        QWidget window;
        window.show();
        CountingSheet sheet(&window);
        path.request();
        // Waits instead of checking at once, because a request may reach the sequence only through
        // the event loop.
        ASSERT_TRUE(test::waitUntil([] { return AppTerminationState::isTerminating(); })) << path.name;
        EXPECT_EQ(terminationPosts, 1) << path.name;
        EXPECT_EQ(sheet.ends, 1) << path.name;
    }
}

// A store that cannot save until the disk has room again, and a user who answers the
// question from a script.
struct UnsavedChanges {
    bool diskFull = true;
    bool retryable = true;
    int saves = 0;
    QList<AppTerminationCoordinator::UnsavedAnswer> answers;
    int asked = 0;
    std::function<void()> whileAsked;

    // Reports what a save would leave unsaved at this moment: 2 changed and 1 removed task while
    // the disk is full, an empty UnsavedWork after that. Setting `diskFull` to false is thus
    // enough to make the next save succeed.
    UnsavedWork unsaved() const
    {
        UnsavedWork work;
        if (diskFull) {
            work.tasksChanged = 2;
            work.tasksRemoved = 1;
            work.retryable = retryable;
        }
        return work;
    }
    // Builds the pair of callbacks the coordinator uses, one to save and one to ask. Both hold the
    // address of this object, so it must outlive any quit that can call them.
    AppTerminationCoordinator::LastSave lastSave()
    {
        return {[this] {
                    ++saves;
                    return unsaved();
                },
                [this](const UnsavedWork& work) {
                    // The question must be given what the save just reported. This is checked
                    // before `whileAsked` runs, since that may free the disk and change the answer
                    // of unsaved().
                    EXPECT_EQ(work, unsaved());
                    ++asked;
                    if (whileAsked) {
                        whileAsked();
                    }
                    // Once the script runs out the answer is KeepOpen, which ends the asking. A
                    // question too many then shows up in `asked` instead of going round forever.
                    return answers.isEmpty() ? AppTerminationCoordinator::UnsavedAnswer::KeepOpen
                                             : answers.takeFirst();
                }};
    }
};

class UnsavedQuitTest : public QuitSequenceTest {
protected:
    // Takes out the last save first, because its callbacks point to a local object of the finished
    // test and a quit in a later test would call them.
    void TearDown() override
    {
        AppTerminationCoordinator::setLastSave({});
        QuitSequenceTest::TearDown();
    }
    test::MemoryLogSink log;
};

// A quit the user asked for first tries the last save; when it fails, the user is asked, and
// only "Quit and Lose Changes" (or a save that worked) ends the process. What is lost is logged
// by its counts alone.
TEST_F(UnsavedQuitTest, AUserQuitAsksBeforeLosingChangesThatCannotBeSaved)
{
    using Answer = AppTerminationCoordinator::UnsavedAnswer;
    // In "tried again once space was free" the first save leaves 2 changes and 1 removal, the
    // question frees the disk and returns TryAgain, and the second save leaves nothing: asked
    // once, quit, no log line. While the disk stays full, TryAgain leads to a second question, and
    // QuitAnyway then quits with the loss logged. Work that isn't retryable is logged as lost with
    // no question.
    const struct {
        const char* name;
        bool diskFull;
        bool retryable;
        QList<Answer> answers;
        bool freedWhileAsked;
        int asked;
        bool quits;
        bool lostLogged;
    } cases[] = {
        {"everything saved", false, true, {}, false, 0, true, false},
        {"kept open (Escape)", true, true, {Answer::KeepOpen}, false, 1, false, false},
        {"tried again once space was free", true, true, {Answer::TryAgain}, true, 1, true, false},
        {"tried again while still full, then quit anyway",
         true,
         true,
         {Answer::TryAgain, Answer::QuitAnyway},
         false,
         2,
         true,
         true},
        {"a file that is never written: nothing to try again", true, false, {}, false, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppTerminationState::resetForTesting();
        terminationPosts = 0;
        log.clear();
        UnsavedChanges changes;
        changes.diskFull = c.diskFull;
        changes.retryable = c.retryable;
        changes.answers = c.answers;
        // Frees the disk during the question, between the failed save and the next one, as a user
        // would who makes room before trying again.
        if (c.freedWhileAsked) {
            changes.whileAsked = [&changes] { changes.diskFull = false; };
        }
        AppTerminationCoordinator::setLastSave(changes.lastSave());
        AppTerminationCoordinator::requestQuitFromUser();
        EXPECT_EQ(changes.asked, c.asked);
        EXPECT_EQ(AppTerminationState::isTerminating(), c.quits);
        EXPECT_EQ(terminationPosts, c.quits ? 1 : 0);
        // A lower bound, since a case with TryAgain saves more than once.
        EXPECT_GE(changes.saves, 1) << "the last save was tried";
        EXPECT_EQ(
            log.contains(QStringLiteral("event=quit_with_unsaved_changes tasks_changed=2 tasks_removed=1 "
                                        "agent_runs=0 capture_sessions=0 settings=false")),
            c.lostLogged)
            << log.lines().join(QLatin1Char('\n')).toStdString();
    }
}

// SIGTERM, SIGINT and the session's end cannot wait for an answer: the last save is tried, what
// is lost even so is logged, and the process ends. A request to end the process while the
// question is open ends it (below), and a second Quit meanwhile asks nothing more.
TEST_F(UnsavedQuitTest, RequestsFromOutsideNeverAsk)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        AppTerminationState::resetForTesting();
        log.clear();
        UnsavedChanges changes;
        AppTerminationCoordinator::setLastSave(changes.lastSave());
        test::FakeClock clock;
        AppDelegate delegate(clock);
        delegate.applicationDidFinishLaunching();
        ::raise(signal);
        ASSERT_TRUE(test::waitUntil([] { return AppTerminationState::isTerminating(); }));
        // The disk is full and the work retryable, the same state that makes a quit by the user
        // ask. Only the origin of the request differs.
        EXPECT_EQ(changes.asked, 0);
        EXPECT_EQ(changes.saves, 1);
        EXPECT_TRUE(log.contains(QStringLiteral("event=quit_with_unsaved_changes tasks_changed=2")));
    }
}

TEST_F(UnsavedQuitTest, ARequestFromOutsideEndsAnOpenQuestion)
{
    UnsavedChanges changes;
    // Keeps the failing save of `changes` but replaces the scripted answer with the real message
    // box, so `changes.asked` isn't counted in this test.
    AppTerminationCoordinator::LastSave saving = changes.lastSave();
    int questionsShown = 0;
    saving.ask = [&](const UnsavedWork& unsaved) {
        ++questionsShown;
        // Quit again while asked (nothing happens), then a request from outside.
        QTimer::singleShot(0, [] { AppTerminationCoordinator::requestQuitFromUser(); });
        // Both timers run inside the message box's event loop. The 10 ms delay gives the second
        // user quit its turn while the question is still open; this request then closes the box,
        // which nobody answers here.
        QTimer::singleShot(10, [] { AppTerminationCoordinator::runQuitSequence(false); });
        return UnsavedChangesQuestion::ask(unsaved, AppLanguage::English);
    };
    AppTerminationCoordinator::setLastSave(saving);
    AppTerminationCoordinator::requestQuitFromUser();
    EXPECT_EQ(questionsShown, 1);
    EXPECT_TRUE(AppTerminationState::isTerminating());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the question is gone";
}

// Ctrl+Q with the capture overlay up: the overlay covers the screen above every window, so the
// capture ends first, as its Cancel does (its waiter hears of the cancellation), and only then
// does the question open, with the keyboard in it. Keep Vellomark Open leaves no overlay behind.
TEST_F(UnsavedQuitTest, AQuitDuringACaptureEndsTheCaptureBeforeAsking)
{
    test::FakeClock clock;
    AppDelegate delegate(clock);
    delegate.applicationDidFinishLaunching();
    auto screens = std::make_shared<FakeScreenSnapshotSource>();
    screens->setScreens({{1, QRect(0, 0, 600, 400), 1, true}});
    ScreenCaptureCoordinator capturing(screens, std::make_shared<test::FakeScreenRecordingPermission>());
    QList<QWidget*> overlays;
    // Refreshes `overlays` as well as counting it, so the list is current only right after a call.
    // The widgets may be gone later, and the pointers must not be used then.
    const auto overlaysShown = [&overlays] {
        overlays.clear();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<CaptureOverlayView*>(window) != nullptr && window->isVisible()) {
                overlays << window;
            }
        }
        return static_cast<int>(overlays.size());
    };
    auto capture = capturing.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    ASSERT_EQ(overlaysShown(), 1);
    QWidget* overlay = overlays.first();
    // The key press below stands for a user typing into the overlay, so the overlay must have the
    // keyboard first.
    ASSERT_TRUE(test::waitUntil([overlay] { return QApplication::focusWidget() == overlay; }));

    UnsavedChanges changes;
    AppTerminationCoordinator::LastSave saving = changes.lastSave();
    struct {
        // Starts at -1, so that a question that never opened can't look like one that found 0
        // overlays.
        int overlays = -1;
        bool captureEnded = false;
        bool keyboardInQuestion = false;
    } whenAsked;
    saving.ask = [&](const UnsavedWork& unsaved) {
        ++changes.asked;
        whenAsked.overlays = overlaysShown();
        // Recorded at the moment of asking. Checked only after the quit, it couldn't tell whether
        // the capture ended before the question or after it.
        whenAsked.captureEnded = capture.isReady();
        // ask() blocks until it is answered, so the answer is queued first and given from within
        // the box's event loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            whenAsked.keyboardInQuestion = test::waitUntil([box] { return box->isActiveWindow(); });
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        });
        return UnsavedChangesQuestion::ask(unsaved, AppLanguage::English);
    };
    AppTerminationCoordinator::setLastSave(saving);
    QTest::keyClick(overlay, Qt::Key_Q, Qt::ControlModifier);
    // Waits for both, the question having been asked and its box being gone; the first alone would
    // be true while the box is still open.
    ASSERT_TRUE(test::waitUntil([&] { return changes.asked == 1 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(whenAsked.overlays, 0);
    EXPECT_TRUE(whenAsked.captureEnded) << "the capture took its cancellation in first";
    EXPECT_TRUE(whenAsked.keyboardInQuestion);
    EXPECT_FALSE(AppTerminationState::isTerminating()) << "kept open";
    EXPECT_EQ(overlaysShown(), 0);
    EXPECT_EQ(ScreenCaptureSelectionSession::activeSessionCount(), 0);
    try {
        // A cancelled capture reaches its waiter as an exception. Getting past this line means
        // that it ended normally, which is the failure case.
        test::awaitTask(std::move(capture));
        ADD_FAILURE() << "the capture was cancelled";
    } catch (const VellomarkError& error) {
        EXPECT_EQ(error.cause(), VellomarkError::Cause::Cancelled);
    }
}

// The question in both languages, worked from the keyboard alone: Return tries again, Escape
// keeps Vellomark open (no key loses the changes unasked), Tab reaches "Quit and Lose Changes".
TEST_F(UnsavedQuitTest, TheQuestionIsAnsweredFromTheKeyboardInBothLanguages)
{
    using Answer = AppTerminationCoordinator::UnsavedAnswer;
    UnsavedWork unsaved;
    // A single change, so that the English text has to use the singular: "1 task change".
    unsaved.tasksChanged = 1;
    unsaved.retryable = true;
    const struct {
        AppLanguage language;
        const char* question;
        const char* loses;
        const char* quitButton;
    } languages[] = {
        {AppLanguage::English, "Quit and lose unsaved changes?", "Quitting now loses 1 task change.",
         "Quit and Lose Changes"},
        {AppLanguage::Chinese, "退出并丢失未保存的更改？", "现在退出会丢失 1 项任务更改。", "退出并丢失更改"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.question);
        // A separate box for checking the texts and taking the picture. It is shown without
        // blocking, whereas ask() returns only after an answer.
        const std::unique_ptr<QMessageBox> picture(UnsavedChangesQuestion::make(unsaved, language.language));
        EXPECT_EQ(picture->text(), QString::fromUtf8(language.question));
        EXPECT_TRUE(picture->informativeText().contains(QString::fromUtf8(language.loses)))
            << picture->informativeText().toStdString();
        picture->show();
        test::writeRenderIfRequested(
            picture->grab().toImage(),
            QStringLiteral("quit-question-") +
                (language.language == AppLanguage::English ? QStringLiteral("en") : QStringLiteral("zh")));
        picture->close();

        const struct {
            const char* keys;
            std::function<void(QMessageBox&)> press;
            Answer answer;
        } presses[] = {
            {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, Answer::TryAgain},
            {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, Answer::KeepOpen},
            {"Tab to the quit button, Space",
             [&language](QMessageBox& box) {
                 // Looked up anew on each call, since every Tab moves the focus. The box itself
                 // stands in while none of its children has it.
                 auto focused = [&box]() -> QWidget* { return box.focusWidget() ? box.focusWidget() : &box; };
                 // The button is checked before Tab is pressed, so one that already has the focus
                 // isn't skipped. The limit of 6 steps keeps a missing button from turning this
                 // into an endless loop.
                 for (int step = 0; step < 6; ++step) {
                     auto* button = qobject_cast<QPushButton*>(focused());
                     if (button != nullptr && button->text() == QString::fromUtf8(language.quitButton)) {
                         break;
                     }
                     QTest::keyClick(focused(), Qt::Key_Tab);
                 }
                 QTest::keyClick(focused(), Qt::Key_Space);
             },
             Answer::QuitAnyway},
        };
        for (const auto& press : presses) {
            SCOPED_TRACE(press.keys);
            std::optional<Answer> answered;
            // Queued before ask() for the same reason as above: the press happens in the modal
            // loop, where the box is the active modal widget.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                box->activateWindow();
                press.press(*box);
            });
            answered = UnsavedChangesQuestion::ask(unsaved, language.language);
            EXPECT_EQ(answered, press.answer);
        }
    }
}

// Closing the main window only hides it, so the last visible window going away must not count as a
// quit.
TEST_F(QuitSequenceTest, ClosingTheLastWindowNeverQuits)
{
    EXPECT_FALSE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
}

class MainWindowVisibilityTest : public QuitSequenceTest {
protected:
    // Declared before `delegate`, which is built with it: members are constructed in this order
    // and destroyed in reverse, so the clock is there for the delegate's whole life.
    test::FakeClock clock;
    AppDelegate delegate{clock};
};

TEST_F(MainWindowVisibilityTest, HiddenOrMinimisedMainWindowIsBroughtBackAfterLaunch)
{
    const struct {
        const char* name;
        std::function<void(QWidget&)> prepare;
    } cases[] = {
        {"hidden", [](QWidget&) {}},
        {"minimised", [](QWidget& window) { window.showMinimized(); }},
    };
    for (const auto& entry : cases) {
        QWidget window;
        window.setObjectName(QStringLiteral("VellomarkMainWindow"));
        entry.prepare(window);
        delegate.applicationDidFinishLaunching();
        // Moves the fake time by nothing, which runs the check that is due at once.
        clock.advance(0ms);
        EXPECT_TRUE(window.isVisible()) << entry.name;
        EXPECT_FALSE(window.isMinimized()) << entry.name;
        // Lets the checks up to 0.8 s run while this case's window still exists, so that they
        // don't fall into the next case.
        clock.advance(800ms);
    }
}

TEST_F(MainWindowVisibilityTest, ChecksRunAtTheRecoveryDelaysAndLeaveAVisibleWindowAlone)
{
    QWidget window;
    // Recognised by its title here, while the test above uses the object name.
    window.setWindowTitle(QStringLiteral("Vellomark"));
    window.show();
    delegate.applicationShouldHandleReopen();
    clock.advance(0ms);
    window.hide(); // the user closed it right away
    // The delays count from the reopen, not from the previous check: 199 ms is still too early and
    // 1 ms more makes 200. Below, 599 ms leads to 799 and the last 1 ms to 800.
    clock.advance(199ms);
    EXPECT_FALSE(window.isVisible());
    clock.advance(1ms);
    EXPECT_TRUE(window.isVisible()) << "the 0.2 s check";
    window.hide();
    clock.advance(599ms);
    EXPECT_FALSE(window.isVisible());
    clock.advance(1ms);
    EXPECT_TRUE(window.isVisible()) << "the 0.8 s check";
    window.hide();
    // A long stretch with the window hidden, to show that the checks end and a window the user
    // closes later stays closed.
    clock.advance(5000ms);
    EXPECT_FALSE(window.isVisible()) << "no checks after 0.8 s";
}

TEST_F(MainWindowVisibilityTest, NothingIsShownWhileQuittingOrForOtherWindows)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Settings"));
    // Has the main window's title but is a tool window, so the title alone must not be enough to
    // bring it up.
    QWidget panel(nullptr, Qt::Tool);
    panel.setWindowTitle(QStringLiteral("Vellomark"));
    QWidget main;
    main.setObjectName(QStringLiteral("VellomarkMainWindow"));
    // The same call is made twice, first while terminating and then after the reset. The second
    // shows the window, which proves that the first was stopped by the state and not by a failure
    // to find the window.
    AppTerminationState::markTerminating();
    AppDelegate::ensureMainWindowVisible();
    EXPECT_FALSE(main.isVisible());
    AppTerminationState::resetForTesting();
    AppDelegate::ensureMainWindowVisible();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
} // namespace vellomark
