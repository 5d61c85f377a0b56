#include "Core/CoreDataLocalStore.h"
#include "Core/TodoTask.h"
#include "Platform/ICalCalendarStore.h"
#include "Platform/SingleInstanceGuard.h"
#include "Platform/SqliteDatabase.h"
#include "Platform/UserDefaults.h"
#include "support/FifoInPlace.h"
#include "support/GeneratedCalendars.h"
#include "support/TestEnvironment.h"
#include "support/TestSystemTray.h"
#include "support/WindowPing.h"
#include "support/XvfbSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

// End-to-end: the real Vellomark binary under a private X server with a temporary HOME.

namespace vellomark {
namespace {

const QString kAppPath = QStringLiteral(VELLOMARK_APP_PATH);

// Asks the window to close the way a window manager's close button does: a
// WM_DELETE_WINDOW client message.
bool requestClose(const QString& display, quint32 window)
{
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return true;
}

// The text recognition process that `parent` started, or 0 while there is none.
pid_t recognitionChildOf(qint64 parent)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!numeric || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (name) state ppid ..."; the name may hold spaces and parentheses.
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> after = text.mid(close + 2).split(' ');
        if (open >= 0 && close > open && after.size() > 1 && after[1].toLongLong() == parent &&
            text.mid(open + 1, close - open - 1).startsWith("vellomark-text")) {
            return static_cast<pid_t>(pid);
        }
    }
    return 0;
}

bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Whether process `pid` has a handler of its own for signal `number` (its caught-signals mask).
bool catchesSignal(qint64 pid, int number)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && ((mask >> (number - 1)) & 1U) != 0;
        }
    }
    return false;
}

class ApplicationProcessTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override
    {
        if (!xvfb.isRunning()) {
            GTEST_SKIP() << "no X server: " << xvfb.error().toStdString();
        }
        environment = xvfb.environment(QProcessEnvironment::systemEnvironment());
        environment.remove(QStringLiteral("VELLOMARK_USE_MOCK_AI"));
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(test::kGenerousWaitMs);
        }
    }

    // Starts the application and waits until it has finished launching: it has drawn its
    // main window, which it does after its launch step (signal handlers, window checks) ran.
    void launch()
    {
        log.clear();
        output.clear();
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&app, &QProcess::readyReadStandardError,
                         [this] { log += app.readAllStandardError(); });
        QObject::connect(&app, &QProcess::readyReadStandardOutput,
                         [this] { output += app.readAllStandardOutput(); });
        app.start(kAppPath, {QStringLiteral("--log-to-stderr"), QStringLiteral("--report-first-paint")});
        ASSERT_TRUE(app.waitForStarted(test::kGenerousWaitMs));
        ASSERT_TRUE(test::waitUntil([&] {
                        return output.contains("first-paint\n") || app.state() == QProcess::NotRunning;
                    }) &&
                    output.contains("first-paint\n"))
            << "the main window is drawn\n"
            << log.toStdString();
    }

    // The visible windows titled "Vellomark" (exact), as xdotool reports them.
    QList<quint32> visibleMainWindows() const { return visibleWindowsNamed(QStringLiteral("^Vellomark$")); }

    // The visible windows whose title matches the regular expression `name`.
    QList<quint32> visibleWindowsNamed(const QString& name) const
    {
        QByteArray output;
        xvfb.run(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name},
                 &output);
        QList<quint32> windows;
        for (const QByteArray& line : output.split('\n')) {
            if (!line.trimmed().isEmpty()) {
                windows << line.trimmed().toUInt();
            }
        }
        return windows;
    }

    bool logContains(const char* text) const { return log.contains(text); }

    bool waitForLog(const char* text)
    {
        return test::waitUntil([&] { return logContains(text) || app.state() == QProcess::NotRunning; }) &&
               logContains(text);
    }

    // Runs the event loop (the log keeps coming in) for one interval between two looks at
    // the X server.
    static void pollInterval()
    {
        test::waitUntil([] { return false; }, 100);
    }

    // Presses Escape over the selection overlay until the capture reports itself cancelled.
    bool cancelSelection()
    {
        return test::waitUntil([&] {
            xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
            pollInterval();
            return logContains("event=capture_pipeline_cancelled metadata_keys=source");
        });
    }

    bool waitForWindow(bool visible)
    {
        QDeadlineTimer deadline(test::kGenerousWaitMs);
        while (!deadline.hasExpired()) {
            if (visibleMainWindows().isEmpty() != visible) {
                return true;
            }
            pollInterval();
        }
        return false;
    }

    // Closes the main window the way a window manager's close button does, until it is
    // hidden. For a moment after launch the application shows its main window again on
    // purpose (its launch checks); a window that comes back is closed again.
    bool closeMainWindow()
    {
        QDeadlineTimer deadline(test::kGenerousWaitMs);
        while (!deadline.hasExpired()) {
            const QList<quint32> windows = visibleMainWindows();
            if (windows.isEmpty()) {
                return true;
            }
            if (!requestClose(xvfb.display(), windows.first())) {
                return false;
            }
            pollInterval();
        }
        return false;
    }

    void expectCleanExit()
    {
        ASSERT_TRUE(app.waitForFinished(test::kGenerousWaitMs)) << log.toStdString();
        log += app.readAllStandardError();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << log.toStdString();
        EXPECT_FALSE(log.contains("Sanitizer")) << log.toStdString();
    }

    // The application's database, opened from this process.
    std::unique_ptr<CoreDataLocalStore> openDatabase() const
    {
        return std::make_unique<CoreDataLocalStore>(
            QString(), false, std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
    }

    static QString integrityCheck()
    {
        SqliteDatabase database(CoreDataLocalStore::defaultStorePath());
        SqliteStatement& check = database.statement("PRAGMA integrity_check");
        return check.step() ? check.text(0).value_or(QString()) : QString();
    }

    test::XvfbSession xvfb;
    QProcessEnvironment environment;
    QProcess app;
    QByteArray log;
    QByteArray output;
};

TEST_F(ApplicationProcessTest, HotKeyCloseToHideReopenAndSigtermRunTheRealApplication)
{
    TodoTaskList saved = TodoTask::makePreviewTasks(
        QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC));
    saved.removeLast();
    saved.first().title = QStringLiteral("Kept across the quit");
    openDatabase()->save(saved);

    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitForWindow(true)) << "the main window appears\n" << log.toStdString();
    ASSERT_TRUE(waitForLog("event=capture_hotkey_registered metadata_keys=kind")) << log.toStdString();

    ASSERT_EQ(xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}),
              0);
    EXPECT_TRUE(waitForLog("event=capture_pipeline_requested metadata_keys=source")) << log.toStdString();
    // The selection overlay is up; Escape cancels it.
    ASSERT_TRUE(waitForLog("event=capture_started metadata_keys=surface")) << log.toStdString();
    EXPECT_TRUE(cancelSelection()) << log.toStdString();

    ASSERT_TRUE(closeMainWindow()) << "closing hides the window";
    EXPECT_EQ(app.state(), QProcess::Running) << "the process keeps running without a window";

    // Launching it again brings the running application's window back.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(kAppPath, {});
    ASSERT_TRUE(second.waitForFinished(test::kGenerousWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitForWindow(true)) << "a second launch reopens the first";
    EXPECT_EQ(app.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    expectCleanExit();
    EXPECT_EQ(integrityCheck(), QStringLiteral("ok"));
    EXPECT_EQ(openDatabase()->load(), saved) << "the stored tasks survive start and quit";
}

// A desktop whose tray comes up after the application (a panel that starts late at login)
// gets the tray item as soon as its tray is there, and again when the tray restarts.
TEST_F(ApplicationProcessTest, TheTrayItemAppearsInATrayThatStartsLaterAndAgainAfterItRestarts)
{
    launch();
    ASSERT_TRUE(waitForLog("event=tray_item_")) << log.toStdString();
    ASSERT_TRUE(logContains("event=tray_item_awaiting_tray")) << "no tray yet\n" << log.toStdString();
    {
        test::TestSystemTray tray(xvfb.display());
        ASSERT_TRUE(tray.isRunning());
        EXPECT_TRUE(test::waitUntil([&] { return tray.showsIconOf(app.processId()); })) << log.toStdString();
    }
    test::TestSystemTray restarted(xvfb.display());
    ASSERT_TRUE(restarted.isRunning());
    EXPECT_TRUE(test::waitUntil([&] { return restarted.showsIconOf(app.processId()); })) << log.toStdString();

    app.terminate();
    expectCleanExit();
}

TEST_F(ApplicationProcessTest, EveryQuitPathEndsTheProcessCleanly)
{
    const struct {
        const char* name;
        std::function<void()> quit;
    } paths[] = {
        {"SIGINT", [this] { ::kill(static_cast<pid_t>(app.processId()), SIGINT); }},
        {"Ctrl+Q",
         [this] {
             const QString window = QString::number(visibleMainWindows().value(0));
             xvfb.run(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
             xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_TRUE(waitForWindow(true)) << log.toStdString();
        ASSERT_TRUE(waitForLog("event=capture_hotkey_registered metadata_keys=kind")) << log.toStdString();
        path.quit();
        expectCleanExit();
        QObject::disconnect(&app, nullptr, nullptr, nullptr);
    }
}

// The text recognition process stops answering (SIGSTOP), idle with its models or while it
// loads them: SIGTERM still ends the application cleanly, and the process goes with it.
TEST_F(ApplicationProcessTest, SigtermWithAStoppedRecognitionProcessEndsTheApplication)
{
    TodoTaskList saved = TodoTask::makePreviewTasks(
        QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC));
    saved.first().title = QStringLiteral("Kept across the quit");
    openDatabase()->save(saved);
    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "stopped idle with its models" : "stopped as soon as it started");
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_TRUE(waitForLog("event=capture_hotkey_registered metadata_keys=kind")) << log.toStdString();
        // The capture hot key has the models loaded, in the recognition process.
        ASSERT_EQ(
            xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}),
            0);
        pid_t child = 0;
        ASSERT_TRUE(test::waitUntil([&] {
                        child = recognitionChildOf(app.processId());
                        return child != 0 || app.state() == QProcess::NotRunning;
                    }) &&
                    child != 0)
            << log.toStdString();
        if (loaded) {
            ASSERT_TRUE(waitForLog("event=ocr_models_loaded")) << log.toStdString();
        }
        ASSERT_EQ(::kill(child, SIGSTOP), 0);
        ASSERT_TRUE(waitForLog("event=capture_started metadata_keys=surface")) << log.toStdString();
        EXPECT_TRUE(cancelSelection()) << log.toStdString();

        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        expectCleanExit();
        const bool gone = test::waitUntil([&] { return processGone(child); });
        if (!gone) {
            ::kill(child, SIGKILL);
        }
        EXPECT_TRUE(gone) << "the recognition process was ended with the application";
        EXPECT_EQ(openDatabase()->load(), saved) << "the stored tasks survive the quit";
        QObject::disconnect(&app, nullptr, nullptr, nullptr);
    }
}

TEST_F(ApplicationProcessTest, ADataFolderThatCannotBeWrittenIsToldInAWindowNotAsARunningInstance)
{
    // The data home is a file system of its own, in a mount namespace of the application's
    // alone: read-only, or full. Nothing needs privileges of the machine for it.
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0) {
        GTEST_SKIP() << "no user and mount namespaces here";
    }
    const struct {
        const char* name;
        const char* mount;
        const char* cause;
        const char* sentence;
    } cases[] = {
        {"read-only", "mount -t tmpfs -o ro,size=1m none \"$0\"", "read_only", "It is on a read-only disk."},
        {"full", "mount -t tmpfs -o size=64k none \"$0\" && head -c 1048576 /dev/zero >\"$0/fill\"", "full",
         "The disk holding it is full."},
    };
    const QString dataHome = home().dataHome();
    const QString folder = dataHome + QStringLiteral("/Vellomark");
    ASSERT_TRUE(QDir().mkpath(dataHome));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        QObject::disconnect(&app, nullptr, nullptr, nullptr);
        QObject::connect(&app, &QProcess::readyReadStandardError,
                         [this] { log += app.readAllStandardError(); });
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral("unshare"),
                  {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QString::fromLatin1(c.mount) + QStringLiteral(" ; exec \"$@\""), dataHome, kAppPath,
                   QStringLiteral("--log-to-stderr")});
        ASSERT_TRUE(app.waitForStarted(test::kGenerousWaitMs));
        QList<quint32> windows;
        ASSERT_TRUE(test::waitUntil([&] {
                        windows = visibleWindowsNamed(QStringLiteral("^Vellomark cannot start$"));
                        return !windows.isEmpty() || app.state() == QProcess::NotRunning;
                    }) &&
                    !windows.isEmpty())
            << "the message is a window\n"
            << log.toStdString();
        ASSERT_TRUE(waitForLog("data_folder_unwritable")) << log.toStdString();
        const QString said = QString::fromLocal8Bit(log);
        // The log line names the cause and never the folder; the user's message names it.
        const QString logLine = said.section(QLatin1Char('\n'), 0, -1, QString::SectionSkipEmpty)
                                    .split(QLatin1Char('\n'))
                                    .filter(QStringLiteral("event=data_folder_unwritable"))
                                    .value(0);
        EXPECT_TRUE(logLine.contains(QStringLiteral("metadata_keys=cause=%1").arg(QLatin1String(c.cause))))
            << log.toStdString();
        EXPECT_FALSE(logLine.contains(QLatin1Char('/'))) << log.toStdString();
        EXPECT_TRUE(
            said.contains(QStringLiteral("Vellomark cannot start: its data folder %1 cannot be written. %2")
                              .arg(folder, QLatin1String(c.sentence))))
            << log.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("already running"))) << log.toStdString();
        EXPECT_TRUE(visibleMainWindows().isEmpty()) << "the application does not start";

        ASSERT_TRUE(requestClose(xvfb.display(), windows.first()));
        ASSERT_TRUE(app.waitForFinished(test::kGenerousWaitMs)) << log.toStdString();
        log += app.readAllStandardError();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(app.exitCode(), 1) << log.toStdString();
        EXPECT_FALSE(log.contains("Sanitizer")) << log.toStdString();
    }
    // Nothing was left behind in the real folder under the mounts.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A SIGTERM at any moment of start-up waits for the event loop and then runs the quit
// sequence: the process never dies of the signal half-way.
TEST_F(ApplicationProcessTest, SigtermDuringStartUpEndsTheProcessCleanly)
{
    TodoTaskList saved = TodoTask::makePreviewTasks(
        QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC));
    openDatabase()->save(saved);
    const struct {
        const char* name;
        std::function<bool()> reached;
    } points[] = {
        // Before anything slow: the task list is still being read, no window exists.
        {"the handler is in place", [this] { return catchesSignal(app.processId(), SIGTERM); }},
        {"the first log line", [this] { return !log.isEmpty(); }},
        {"the first paint", [this] { return output.contains("first-paint\n"); }},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(point.name);
        log.clear();
        output.clear();
        app.setProcessEnvironment(environment);
        QObject::connect(&app, &QProcess::readyReadStandardError,
                         [this] { log += app.readAllStandardError(); });
        QObject::connect(&app, &QProcess::readyReadStandardOutput,
                         [this] { output += app.readAllStandardOutput(); });
        app.start(kAppPath, {QStringLiteral("--log-to-stderr"), QStringLiteral("--report-first-paint")});
        ASSERT_TRUE(app.waitForStarted(test::kGenerousWaitMs));
        ASSERT_TRUE(test::waitUntil([&] { return point.reached() || app.state() == QProcess::NotRunning; }));
        ASSERT_TRUE(point.reached()) << log.toStdString();
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        expectCleanExit();
        QObject::disconnect(&app, nullptr, nullptr, nullptr);
        EXPECT_EQ(openDatabase()->load(), saved);
    }
}

// A FIFO where the settings file or the instance lock belongs once held the start up for good
// (SIGTERM ignored, only SIGKILL ended it). The start waits on neither: with the settings FIFO
// the window comes up on the default settings and says why they are not kept; with the lock
// FIFO the start says why it cannot go on, on the terminal and in a window. SIGTERM ends both,
// and both FIFOs stay as they were. A start that misses a deadline is killed and reaped.
TEST_F(ApplicationProcessTest, AFifoInPlaceOfTheSettingsFileOrTheLockNeverHoldsUpTheStart)
{
    {
        SCOPED_TRACE("the settings file");
        const QString settingsFile = UserDefaults::standardFilePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile).absolutePath()));
        const test::FifoInPlace fifo(settingsFile);
        ASSERT_TRUE(fifo.isMade());
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_TRUE(waitForWindow(true)) << "the main window appears\n" << log.toStdString();
        EXPECT_TRUE(waitForLog("event=user_defaults_not_a_plain_file")) << log.toStdString();
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        expectCleanExit();
        EXPECT_TRUE(fifo.isStillThere());
        QObject::disconnect(&app, nullptr, nullptr, nullptr);
    }
    {
        SCOPED_TRACE("the instance lock");
        const QString lockFile = SingleInstanceGuard::defaultLockPath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(lockFile).absolutePath()));
        const test::FifoInPlace fifo(lockFile);
        ASSERT_TRUE(fifo.isMade());
        log.clear();
        app.setProcessEnvironment(environment);
        QObject::connect(&app, &QProcess::readyReadStandardError,
                         [this] { log += app.readAllStandardError(); });
        app.start(kAppPath, {QStringLiteral("--log-to-stderr")});
        ASSERT_TRUE(app.waitForStarted(test::kGenerousWaitMs));
        QList<quint32> windows;
        ASSERT_TRUE(test::waitUntil([&] {
                        windows = visibleWindowsNamed(QStringLiteral("^Vellomark cannot start$"));
                        return !windows.isEmpty() || app.state() == QProcess::NotRunning;
                    }) &&
                    !windows.isEmpty())
            << "the reason is a window\n"
            << log.toStdString();
        const QString told =
            QStringLiteral("Vellomark cannot start: its instance lock %1 is a symbolic link or "
                           "not a plain file")
                .arg(lockFile);
        EXPECT_TRUE(test::waitUntil([&] { return QString::fromLocal8Bit(log).contains(told); }))
            << "and on the terminal\n"
            << log.toStdString();
        EXPECT_TRUE(logContains("event=instance_lock_not_a_plain_file")) << log.toStdString();
        EXPECT_TRUE(visibleMainWindows().isEmpty()) << "the application does not start";

        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(test::kGenerousWaitMs)) << log.toStdString();
        log += app.readAllStandardError();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(app.exitCode(), 1) << log.toStdString();
        EXPECT_FALSE(log.contains("Sanitizer")) << log.toStdString();
        EXPECT_TRUE(fifo.isStillThere());
    }
}

// The child of process `parent`, or 0 while it has none.
pid_t childOf(qint64 parent)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after[1].toLongLong() == parent) {
            return static_cast<pid_t>(entry.toLongLong());
        }
    }
    return 0;
}

// Runs the application with its data folder on a disk of its own: a small file system in a
// mount namespace of the application's alone, which the test fills up while the application
// runs. The guide was done before, so the first start opens on the Today list of the sample
// tasks.
class SmallDataDiskTest : public ApplicationProcessTest {
protected:
    void SetUp() override
    {
        ApplicationProcessTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) !=
            0) {
            GTEST_SKIP() << "no user and mount namespaces here";
        }
        ASSERT_TRUE(UserDefaults(UserDefaults::standardFilePath())
                        .setBool(QStringLiteral("onboarding.completed"), true));
        ASSERT_TRUE(QDir().mkpath(home().dataHome()) && QDir().mkpath(kept));
    }

    // Starts the application on a new, empty data disk and waits until its hot key is in place.
    void launchOnSmallDisk()
    {
        log.clear();
        output.clear();
        QObject::disconnect(&app, nullptr, nullptr, nullptr);
        for (const QString& file : QDir(kept).entryList(QDir::Files)) {
            QFile::remove(kept + QLatin1Char('/') + file);
        }
        QProcessEnvironment withKept = environment;
        withKept.insert(QStringLiteral("KEPT"), kept);
        app.setProcessEnvironment(withKept);
        // As a session starts it, whatever this test was started with (nohup ignores SIGHUP).
        app.setChildProcessModifier([] { ::signal(SIGHUP, SIG_DFL); });
        QObject::connect(&app, &QProcess::readyReadStandardError,
                         [this] { log += app.readAllStandardError(); });
        QObject::connect(&app, &QProcess::readyReadStandardOutput,
                         [this] { output += app.readAllStandardOutput(); });
        // The file system goes with the namespace: what the application left in it is copied
        // out once it has ended, and the application's exit status is the script's.
        app.start(QStringLiteral("unshare"),
                  {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount -t tmpfs -o size=2m none \"$0\" || exit 99; \"$@\"; status=$?; "
                                  "cp \"$0\"/Vellomark/Vellomark.sqlite* \"$KEPT\"/; exit $status"),
                   home().dataHome(), kAppPath, QStringLiteral("--log-to-stderr"),
                   QStringLiteral("--report-first-paint")});
        ASSERT_TRUE(app.waitForStarted(test::kGenerousWaitMs));
        ASSERT_TRUE(test::waitUntil([&] {
                        return output.contains("first-paint\n") || app.state() == QProcess::NotRunning;
                    }) &&
                    output.contains("first-paint\n"))
            << log.toStdString();
        ASSERT_TRUE(waitForLog("event=capture_hotkey_registered")) << log.toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return (vellomark = childOf(app.processId())) != 0; }));
        fill = QStringLiteral("/proc/%1/root%2/fill").arg(vellomark).arg(home().dataHome());
    }

    // Fills the disk, as the application sees it.
    void fillDisk() const
    {
        QFile filler(fill);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly)) << filler.errorString().toStdString();
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    bool freeDisk() const { return QFile::remove(fill); }

    // Makes a task from the keyboard in the main window (`window`), which cannot be saved.
    void makeTaskThatIsNotSaved(const QString& window, const QString& title)
    {
        xvfb.run(QStringLiteral("xdotool"),
                 {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        xvfb.run(QStringLiteral("xdotool"),
                 {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+n")});
        pollInterval();
        xvfb.run(QStringLiteral("xdotool"),
                 {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), title});
        // From the title field back past the close button to Save.
        xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift+Tab"),
                                             QStringLiteral("shift+Tab"), QStringLiteral("space")});
        ASSERT_TRUE(waitForLog("event=task_created")) << log.toStdString();
        ASSERT_TRUE(waitForLog("event=local_store_save_failed")) << log.toStdString();
    }

    // Waits for the end of the application and says its exit status. Qt ends the process from
    // inside its event loop when the display goes away: what the libraries under it still held
    // then (fontconfig's caches) is reported as leaked, which says nothing of ours.
    int exitStatus(bool endedByTheDisplay = false)
    {
        EXPECT_TRUE(app.waitForFinished(test::kGenerousWaitMs)) << log.toStdString();
        log += app.readAllStandardError();
        EXPECT_FALSE(endedByTheDisplay
                         ? log.contains("ERROR: AddressSanitizer") || log.contains("runtime error")
                         : log.contains("Sanitizer"))
            << log.toStdString();
        return app.exitCode();
    }

    // The titles of the tasks in the database the application left.
    QStringList storedTitles() const
    {
        CoreDataLocalStore stored(kept + QStringLiteral("/Vellomark.sqlite"), false,
                                  std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
        QStringList titles;
        for (const TodoTask& task : stored.load().value_or(TodoTaskList{})) {
            titles << task.title;
        }
        return titles;
    }

    int questionsAsked() const
    {
        return static_cast<int>(log.count("event=quit_asks_about_unsaved_changes"));
    }

    const QString kept = home().path() + QStringLiteral("/kept");
    pid_t vellomark = 0;
    QString fill;
};

// The disk fills up while Vellomark runs, and a task is made from the keyboard: it cannot be
// saved. Ctrl+Q asks before losing it: Escape keeps Vellomark open, Return tries again and, the
// disk still full, asks again. Once space is free, SIGTERM (which cannot wait for the open
// question) saves it with its last save, and the database the next start reads has it.
TEST_F(SmallDataDiskTest, AFullDataDiskAsksBeforeAQuitLosesATaskAndSigtermKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(launchOnSmallDisk());
    ASSERT_NO_FATAL_FAILURE(fillDisk());
    const QString title = QStringLiteral("Made on a full disk");
    const QString window = QString::number(visibleMainWindows().value(0));
    ASSERT_NO_FATAL_FAILURE(makeTaskThatIsNotSaved(window, title));

    const QList<quint32> before = visibleMainWindows();
    const auto pressInQuestion = [&](const char* key) {
        const QList<quint32> windows = visibleMainWindows();
        for (const quint32 shown : windows) {
            if (!before.contains(shown)) {
                xvfb.run(QStringLiteral("xdotool"),
                         {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(shown)});
            }
        }
        xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)});
    };
    xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(test::waitUntil([&] { return questionsAsked() == 1 || app.state() == QProcess::NotRunning; }))
        << log.toStdString();
    // The new task alone: the sample tasks of the first start come back at the next start.
    EXPECT_TRUE(log.contains("event=quit_asks_about_unsaved_changes tasks_changed=1 tasks_removed=0"))
        << log.toStdString();
    EXPECT_FALSE(log.contains(title.toUtf8())) << "never the task's text";
    ASSERT_TRUE(test::waitUntil([&] { return visibleMainWindows().size() > before.size(); }));
    pressInQuestion("Escape");
    ASSERT_TRUE(test::waitUntil([&] { return visibleMainWindows().size() == before.size(); }));
    EXPECT_EQ(app.state(), QProcess::Running) << "Escape keeps Vellomark open";

    xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(test::waitUntil([&] {
        return questionsAsked() == 2 && visibleMainWindows().size() > before.size();
    })) << log.toStdString();
    pressInQuestion("Return"); // Try Again, the disk still full
    ASSERT_TRUE(test::waitUntil([&] { return questionsAsked() == 3 || app.state() == QProcess::NotRunning; }))
        << log.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);

    ASSERT_TRUE(freeDisk());
    ::kill(vellomark, SIGTERM);
    EXPECT_EQ(exitStatus(), 0) << log.toStdString();
    EXPECT_FALSE(log.contains("event=quit_with_unsaved_changes")) << "the last save stored everything";
    EXPECT_TRUE(storedTitles().contains(title));
}

// Ctrl+Q while the capture overlay covers the screen, the task not saved: the capture ends as its
// Cancel does and the question opens over where the overlay was, with the keyboard in it. After
// Escape (Keep Vellomark Open) the keys work again: the hot key starts a capture whose overlay
// takes Escape, and Ctrl+Q in the main window asks again.
TEST_F(SmallDataDiskTest, AQuitDuringACaptureEndsTheCaptureAndAsksOnTop)
{
    ASSERT_NO_FATAL_FAILURE(launchOnSmallDisk());
    ASSERT_NO_FATAL_FAILURE(fillDisk());
    const QString window = QString::number(visibleMainWindows().value(0));
    ASSERT_NO_FATAL_FAILURE(makeTaskThatIsNotSaved(window, QStringLiteral("Made before a capture")));

    ASSERT_EQ(xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}),
              0);
    ASSERT_TRUE(waitForLog("event=capture_started metadata_keys=surface")) << log.toStdString();
    xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(test::waitUntil([&] { return questionsAsked() == 1 || app.state() == QProcess::NotRunning; }))
        << log.toStdString();
    const qsizetype asked = log.indexOf("event=quit_asks_about_unsaved_changes");
    const qsizetype cancelled = log.indexOf("event=capture_pipeline_cancelled");
    EXPECT_TRUE(cancelled >= 0 && cancelled < asked) << "the capture ended first\n" << log.toStdString();

    // The overlay (a window titled "Vellomark" too) is gone, the question is over the main window,
    // and it has the keyboard: Escape answers it.
    QList<quint32> shown;
    ASSERT_TRUE(test::waitUntil([&] {
        shown = visibleMainWindows();
        return shown.size() == 2 && shown.contains(window.toUInt());
    })) << shown.size();
    shown.removeAll(window.toUInt());
    const QList<quint32> stacking = xvfb.stackingOrder();
    EXPECT_GT(stacking.indexOf(xvfb.topLevelWindow(shown.first())),
              stacking.indexOf(xvfb.topLevelWindow(window.toUInt())));
    xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(test::waitUntil([&] { return visibleMainWindows().size() == 1; })) << log.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running) << "Escape keeps Vellomark open";

    // The keys work where the user is.
    ASSERT_EQ(xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}),
              0);
    ASSERT_TRUE(test::waitUntil([&] {
        return log.count("event=capture_started metadata_keys=surface") == 2 ||
               app.state() == QProcess::NotRunning;
    })) << log.toStdString();
    EXPECT_TRUE(test::waitUntil([&] {
        xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        pollInterval();
        return log.count("event=capture_pipeline_cancelled") == 2;
    })) << "the overlay takes Escape\n"
        << log.toStdString();
    xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
    EXPECT_TRUE(test::waitUntil([&] { return questionsAsked() == 2 || app.state() == QProcess::NotRunning; }))
        << log.toStdString();

    ::kill(vellomark, SIGTERM);
    EXPECT_EQ(exitStatus(), 0) << log.toStdString();
}

// Every end of the session makes the quit's last save and never waits for the user: SIGTERM,
// SIGHUP (a logout, a closed terminal) and the display going away (the X server ends; Qt then
// ends the process with the status 1). With the disk still full the log counts what is lost
// (the new task alone), never what it held; with space freed first the task is kept for the
// next start.
TEST_F(SmallDataDiskTest, EveryEndOfTheSessionSavesWhatAFullDiskHeldBack)
{
    const struct {
        const char* name;
        int signal; // 0: the display goes away
        int status;
    } endings[] = {
        {"SIGTERM", SIGTERM, 0},
        {"SIGHUP", SIGHUP, 0},
        {"the display's end", 0, 1},
    };
    for (const auto& ending : endings) {
        for (const bool freed : {true, false}) {
            SCOPED_TRACE(std::string(ending.name) + (freed ? ", space freed" : ", disk still full"));
            ASSERT_NO_FATAL_FAILURE(launchOnSmallDisk());
            ASSERT_NO_FATAL_FAILURE(fillDisk());
            const QString title = QStringLiteral("Made before the session ended");
            ASSERT_NO_FATAL_FAILURE(
                makeTaskThatIsNotSaved(QString::number(visibleMainWindows().value(0)), title));
            if (freed) {
                ASSERT_TRUE(freeDisk());
            }
            if (ending.signal != 0) {
                ::kill(vellomark, ending.signal);
            } else {
                ASSERT_TRUE(xvfb.restart()) << xvfb.error().toStdString();
                environment = xvfb.environment(environment);
            }
            EXPECT_EQ(exitStatus(ending.signal == 0), ending.status) << log.toStdString();
            EXPECT_EQ(questionsAsked(), 0);
            if (freed) {
                EXPECT_FALSE(log.contains("event=quit_with_unsaved_changes")) << log.toStdString();
                EXPECT_TRUE(storedTitles().contains(title)) << log.toStdString();
            } else {
                EXPECT_TRUE(log.contains("event=quit_with_unsaved_changes tasks_changed=1 tasks_removed=0 "
                                         "agent_runs=0 capture_sessions=0"))
                    << log.toStdString();
                EXPECT_FALSE(log.contains(title.toUtf8()));
                EXPECT_FALSE(storedTitles().contains(title));
            }
        }
    }
}

// Hostile calendars among the desktop's: a generated one within every limit of a file
// (49,000 events that repeat every second from today: 1,176,000 occurrences today if nothing
// bounded them), and three whose BEGIN or END lines hold a NUL byte. The generated one is
// skipped whole and said so, the broken events alone are left out and the others imported,
// the window answers throughout, and a quit while the generated one is read ends the process.
TEST_F(ApplicationProcessTest, HostileCalendarsCostOnlyWhatTheyHoldAndTheWindowKeepsAnswering)
{
    test::allowCalendarsWithoutQuestions();
    const QDateTime morning(QDate::currentDate(), QTime(9, 0));
    const QString generated = test::placeDesktopCalendar(
        QStringLiteral("generated"),
        test::secondlyCalendar(49'000, QDateTime(QDate::currentDate(), QTime(12, 0))));
    ASSERT_FALSE(generated.isEmpty());
    // Each has a good event, a broken one, and another good one.
    const QByteArray nul("\0", 1);
    const struct {
        const char* name;
        QByteArray begin;
        QByteArray brokenBegin;
        QByteArray end;
    } broken[] = {
        {"letter", "BEGIN:VCALENDAR", "B" + nul + "GIN:VEVENT", "END:VCALENDAR"},
        {"name", "BEGIN:VCALENDAR", "BEGIN:VEVE" + nul + "T", "END:VCALENDAR"},
        {"calendar", "BEGIN:VCALEN" + nul + "AR", "BEGIN:VEVENT", "END:VCALE" + nul + "DAR"},
    };
    QStringList expected;
    QStringList brokenFiles;
    int hour = 0;
    for (const auto& file : broken) {
        const QString name = QString::fromLatin1(file.name);
        const QString first = QStringLiteral("First of %1").arg(name);
        const QString last = QStringLiteral("Last of %1").arg(name);
        QByteArray middle =
            test::calendarEvent("middle-" + QByteArray(file.name), QStringLiteral("Middle of %1").arg(name),
                                morning.addSecs(++hour * 60));
        middle.replace("BEGIN:VEVENT", file.brokenBegin);
        const QByteArray text =
            file.begin + "\r\nVERSION:2.0\r\n" +
            test::calendarEvent("first-" + QByteArray(file.name), first, morning) + middle +
            test::calendarEvent("last-" + QByteArray(file.name), last, morning.addSecs(3600)) + file.end +
            "\r\n";
        brokenFiles << test::placeDesktopCalendar(name, text);
        ASSERT_FALSE(brokenFiles.last().isEmpty());
        expected << first << last;
        if (std::strcmp(file.name, "calendar") == 0) {
            expected << QStringLiteral("Middle of %1").arg(name);
        }
    }
    expected.sort();

    ASSERT_NO_FATAL_FAILURE(launch());
    QList<quint32> windows;
    ASSERT_TRUE(test::waitUntil([&] {
                    windows = visibleMainWindows();
                    return !windows.isEmpty() || app.state() == QProcess::NotRunning;
                }) &&
                !windows.isEmpty())
        << log.toStdString();
    {
        test::WindowPinger pinger(xvfb.display(), windows.first());
        ASSERT_TRUE(pinger.isConnected());
        ASSERT_TRUE(waitForLog("calendar_import_refresh_completed")) << log.toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return pinger.answered() > 0 || pinger.unanswered() > 0; }));
        EXPECT_EQ(pinger.unanswered(), 0) << "the window answered every ping while the calendars were read";
    }
    const QString said = QString::fromUtf8(log);
    EXPECT_TRUE(
        said.contains(QStringLiteral("calendar_import_source_skipped source=%1 reason=too_many_occurrences")
                          .arg(ICalCalendarStore::sourceReference(generated))))
        << log.toStdString();
    // The calendar's own BEGIN and END lines are two lines left out.
    for (const QString& file : std::as_const(brokenFiles)) {
        EXPECT_TRUE(said.contains(QStringLiteral("calendar_import_unreadable_dropped source=%1 count=%2")
                                      .arg(ICalCalendarStore::sourceReference(file))
                                      .arg(&file == &brokenFiles.last() ? 2 : 1)))
            << file.toStdString() << "\n"
            << log.toStdString();
    }
    EXPECT_TRUE(said.contains(QStringLiteral("fetched_candidates=%1 ").arg(expected.size())))
        << log.toStdString();
    // The log names no event and no file.
    EXPECT_FALSE(said.contains(QStringLiteral("Generated tick"))) << log.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("/evolution/"))) << log.toStdString();

    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    expectCleanExit();
    QStringList imported;
    const std::optional<TodoTaskList> stored = openDatabase()->load();
    ASSERT_TRUE(stored.has_value());
    for (const TodoTask& task : *stored) {
        if (task.source == TodoTaskSource::LocalCalendar) {
            imported << task.title;
        }
    }
    imported.sort();
    EXPECT_EQ(imported, expected);

    // Quitting while the generated calendar is read ends the process, cleanly.
    QObject::disconnect(&app, nullptr, nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitForLog("calendar_import_access_checked")) << log.toStdString();
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    expectCleanExit();
}

} // namespace
} // namespace vellomark
