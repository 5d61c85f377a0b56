#include "App/AppDelegate.h"
#include "App/AppTerminationCoordinator.h"
#include "App/MainWindowConfigurator.h"
#include "Core/AppTerminationState.h"
#include "Core/NotificationHub.h"
#include "UI/SheetPresenter.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

class QuitSequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTerminationState::resetForTesting();
        connection = QObject::connect(&NotificationHub::defaultHub(), &NotificationHub::posted,
                                      [this](const QString& name, const QVariant&) {
                                          if (name == NotificationName::applicationTerminationRequested) {
                                              ++terminationPosts;
                                          }
                                      });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        AppTerminationState::resetForTesting();
    }

    QMetaObject::Connection connection;
    int terminationPosts = 0;
};

// A sheet that counts how often it is ended.
struct CountingSheet {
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
    int lastResult = -1;
};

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
    AppTerminationCoordinator::runQuitSequence(false);
    EXPECT_EQ(terminationPosts, 1) << "a repeated quit request posts nothing more";
}

// An in-window sheet that records how it was closed.
struct RecordedSheet {
    RecordedSheet(QWidget* host, bool refusesEscape = false)
        : sheet(ui::SheetPresenter::present(host, new QWidget()))
    {
        sheet->setInteractiveDismissDisabled(refusesEscape);
        QObject::connect(sheet, &ui::SheetPresenter::dismissed, [this](bool interactive) {
            ++dismissals;
            byUser = interactive;
        });
    }
    QPointer<ui::SheetPresenter> sheet;
    int dismissals = 0;
    bool byUser = false;
};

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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(onPage.sheet) << "ended sheets go away";
    EXPECT_FALSE(onSettings.sheet);
}

TEST_F(QuitSequenceTest, SheetThatIsAlsoAWindowOfTheListIsEndedOnce)
{
    QWidget window;
    window.show();
    CountingSheet sheet(&window);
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
    void done(int result) override
    {
        ++ends;
        setResult(result);
    }
    void setVisible(bool) override { QDialog::setVisible(true); }
    int ends = 0;
};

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
    window.installEventFilter(&hider);
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible()) << "closing hides the window";
    window.show();
    AppTerminationState::markTerminating();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QuitSequenceTest, EveryOutsideQuitRequestRunsTheSequence)
{
    const struct {
        const char* name;
        std::function<void()> request;
    } paths[] = {
        {"SIGTERM", [] { ::raise(SIGTERM); }},
        {"SIGINT", [] { ::raise(SIGINT); }},
        {"event loop ending",
         [] {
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
             EXPECT_TRUE(field->text().isEmpty());
         }},
    };
    for (const auto& path : paths) {
        AppTerminationState::resetForTesting();
        terminationPosts = 0;
        test::FakeClock clock;
        AppDelegate delegate(clock);
        delegate.applicationDidFinishLaunching();
        QWidget window;
        window.show();
        CountingSheet sheet(&window);
        path.request();
        ASSERT_TRUE(test::waitUntil([] { return AppTerminationState::isTerminating(); })) << path.name;
        EXPECT_EQ(terminationPosts, 1) << path.name;
        EXPECT_EQ(sheet.ends, 1) << path.name;
    }
}

TEST_F(QuitSequenceTest, ClosingTheLastWindowNeverQuits)
{
    EXPECT_FALSE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
}

class MainWindowVisibilityTest : public QuitSequenceTest {
protected:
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
        clock.advance(0ms);
        EXPECT_TRUE(window.isVisible()) << entry.name;
        EXPECT_FALSE(window.isMinimized()) << entry.name;
        clock.advance(800ms);
    }
}

TEST_F(MainWindowVisibilityTest, ChecksRunAtTheRecoveryDelaysAndLeaveAVisibleWindowAlone)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vellomark"));
    window.show();
    delegate.applicationShouldHandleReopen();
    clock.advance(0ms);
    window.hide(); // the user closed it right away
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
    clock.advance(5000ms);
    EXPECT_FALSE(window.isVisible()) << "no checks after 0.8 s";
}

TEST_F(MainWindowVisibilityTest, NothingIsShownWhileQuittingOrForOtherWindows)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Settings"));
    QWidget panel(nullptr, Qt::Tool);
    panel.setWindowTitle(QStringLiteral("Vellomark"));
    QWidget main;
    main.setObjectName(QStringLiteral("VellomarkMainWindow"));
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
