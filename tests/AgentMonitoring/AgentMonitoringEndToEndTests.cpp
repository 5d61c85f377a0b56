// The real application and the real hook helper: Vellomark runs under a private X server
// with a temporary HOME and agent monitoring switched on, the helper delivers a started and
// an ended turn of each agent over the socket, and the runs and their DONE code-agent tasks
// are then found in the application's database. Both programs place the socket in a
// private folder of the test (VELLOMARK_AGENT_SOCKET_PARENT), whatever else runs here.
#include "AgentMonitoring/Core/AgentHookInstaller.h"
#include "Core/CoreDataLocalStore.h"
#include "Core/LocalSettingsStore.h"
#include "Platform/UserDefaults.h"

#include "FakeAgentProcess.h"
#include "HookTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace vellomark {
namespace {

// Each test gets its own application process, started in SetUp and ended by TearDown at the
// latest. The application's log on standard error is the only signal the tests synchronise on:
// wait for bridgeStarted() before sending a hook, wait for the processed line after each hook, and
// let the application exit before reading its database.
class AgentMonitoringEndToEndTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override
    {
        // FAIL returns from SetUp, and the test body does not run after a fatal failure there, so
        // no application is started without the private socket folder.
        if (!claim_.refusal().empty()) {
            FAIL() << claim_.refusal();
        }
        // A machine without an X server skips these tests instead of failing them. The skip also
        // returns from SetUp, so TearDown finds app_ not running.
        if (!xvfb_.isRunning()) {
            GTEST_SKIP() << "no X server: " << xvfb_.error().toStdString();
        }
        // This must be written before the start below, because the application is a separate
        // process that gets the switch from the defaults file and not from this object.
        UserDefaults(UserDefaults::standardFilePath()).setBool(SettingsKey::kAgentMonitoringEnabled, true);
        // The system environment is copied at this point, so the application inherits what the
        // test fixture has set so far, together with what the X session adds.
        QProcessEnvironment environment = xvfb_.environment(QProcessEnvironment::systemEnvironment());
        app_.setProcessEnvironment(environment);
        // Output is appended as Qt delivers it, so log_ grows only while this thread waits on the
        // process or runs its events. A plain sleep in a test would see no new lines.
        QObject::connect(&app_, &QProcess::readyReadStandardError,
                         [this] { log_ += app_.readAllStandardError(); });
        app_.start(QStringLiteral(VELLOMARK_APP_PATH), {QStringLiteral("--log-to-stderr")});
        ASSERT_TRUE(app_.waitForStarted(test::kGenerousWaitMs));
    }

    void TearDown() override
    {
        // After a test that quit the application itself this does nothing. After an early failed
        // assertion the process is still alive and is killed here, while log_, which the output
        // handler writes to, still exists.
        if (app_.state() != QProcess::NotRunning) {
            app_.kill();
            app_.waitForFinished(test::kGenerousWaitMs);
        }
    }

    // The count is the total since launch, not the number of new lines. To wait for a second
    // event, pass 2: with 1, the line of the first event would satisfy the call at once.
    bool waitForLog(const QByteArray& text, qsizetype count = 1)
    {
        // An application that has exited also ends the wait, so a crash fails quickly instead of
        // using up the whole time limit. The count is therefore checked again afterwards, as the
        // end of the wait alone does not prove that the text came.
        return test::waitUntil(
                   [&] { return log_.count(text) >= count || app_.state() == QProcess::NotRunning; }) &&
               log_.count(text) >= count;
    }

    // Returns the helper's exit code, or -1 when it did not start, ran too long or crashed. A
    // normal exit code lies between 0 and 255, so -1 cannot be mistaken for one.
    int runHook(const char* provider, const QByteArray& payload)
    {
        QProcess hook;
        hook.start(QStringLiteral(VELLOMARK_HOOK_PATH),
                   {QStringLiteral("--provider"), QString::fromLatin1(provider)});
        if (!hook.waitForStarted(test::kGenerousWaitMs)) {
            return -1;
        }
        hook.write(payload);
        // Closes the helper's standard input once the payload is written, so that a reader waiting
        // for the end of the input gets it.
        hook.closeWriteChannel();
        if (!hook.waitForFinished(test::kGenerousWaitMs)) {
            hook.kill();
            // Collects the killed helper before the local QProcess is destroyed.
            hook.waitForFinished();
            return -1;
        }
        // The exit code means something only after a normal exit, so a helper ended by a signal is
        // reported as -1.
        return hook.exitStatus() == QProcess::NormalExit ? hook.exitCode() : -1;
    }

    // Whether the application listens for hooks.
    bool bridgeStarted()
    {
        // Three things end the wait: the bridge started, it reported a failure, or the application
        // exited. Only the first gives true, and the other two save the caller from waiting for a
        // line that will not come.
        return test::waitUntil([&] {
                   return log_.contains("event=agent_bridge_started") ||
                          log_.contains("event=agent_bridge_start_failed") ||
                          app_.state() == QProcess::NotRunning;
               }) &&
               log_.contains("event=agent_bridge_started");
    }

    // Quits the way the desktop asks, then reads the runs and tasks the application stored.
    void quitAndRead(QList<AgentRun>& runs, TodoTaskList& tasks)
    {
        // On Unix this sends SIGTERM, which the application can handle, unlike the kill() in
        // TearDown.
        app_.terminate();
        // A failed ASSERT returns from this helper only and leaves both lists untouched. Callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE so that the test stops as well.
        ASSERT_TRUE(app_.waitForFinished(test::kGenerousWaitMs));
        // Opened only after the application has exited, so whatever it wrote while quitting is
        // included and no two processes use the database at once.
        CoreDataLocalStore database(QString(), false,
                                    std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
        runs = database.loadAgentRuns();
        // A failed load becomes an empty list, which then shows up as a task that cannot be found.
        tasks = database.load().value_or(TodoTaskList());
    }

    // Declared first, so it is released after the application has gone.
    agenthook::test::PrivateSocketPath claim_{::getuid()};
    // Members are destroyed in reverse order, so the display outlives app_, which is connected to
    // it. Keep this declared before app_.
    test::XvfbSession xvfb_;
    QProcess app_;
    // Everything the application has written since launch. It is never cleared, which is why the
    // tests pass running totals to waitForLog.
    QByteArray log_;
};

// Sends the three turns one after another to a single application, so the runs must be told apart
// by provider and session, and then checks each run and its task.
TEST_F(AgentMonitoringEndToEndTest, EachAgentsTurnBecomesARunWithADoneTaskInTheDatabase)
{
    ASSERT_TRUE(bridgeStarted()) << log_.toStdString();

    // One agent's turn: the two payloads as that agent words them, and what the database should
    // hold afterwards.
    struct Turn {
        const char* provider;
        QByteArray started;
        QByteArray ended;
        AgentProvider expectedProvider;
        QString expectedTitle;
        QString expectedDetail;
    };
    // The detail ends in the last part of the working folder: "/home/someone/vellomark" gives
    // "vellomark" and "/w/app" gives "app". Cursor sends no cwd, so "editor" comes from its
    // workspace root "/w/editor". Claude Code's Stop names only the session, so its turn has to be
    // found without the prompt id, while the other two repeat their turn's id.
    const Turn turns[] = {
        {"CLAUDE_CODE",
         R"({"hook_event_name":"UserPromptSubmit","session_id":"claude-session","prompt_id":"claude-prompt",)"
         R"("prompt":"Fix the login bug","cwd":"/home/someone/vellomark"})",
         R"({"hook_event_name":"Stop","session_id":"claude-session","stop_hook_active":false})",
         AgentProvider::ClaudeCode, QStringLiteral("Fix the login bug"),
         QStringLiteral("Claude Code \u00B7 vellomark")},
        {"CODEX",
         R"({"hook_event_name":"UserPromptSubmit","session_id":"codex-session","turn_id":"codex-turn",)"
         R"("prompt":"Write the parser tests","cwd":"/w/app"})",
         R"({"hook_event_name":"Stop","session_id":"codex-session","turn_id":"codex-turn","cwd":"/w/app"})",
         AgentProvider::Codex, QStringLiteral("Write the parser tests"), QStringLiteral("Codex \u00B7 app")},
        {"CURSOR",
         R"({"hook_event_name":"beforeSubmitPrompt","conversation_id":"cursor-conversation",)"
         R"("generation_id":"cursor-generation","prompt":"Refactor the importer","workspace_roots":["/w/editor"]})",
         R"({"hook_event_name":"stop","conversation_id":"cursor-conversation",)"
         R"("generation_id":"cursor-generation","status":"completed"})",
         AgentProvider::Cursor, QStringLiteral("Refactor the importer"),
         QStringLiteral("Cursor \u00B7 editor")},
    };
    qsizetype events = 0;
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.provider);
        EXPECT_EQ(runHook(turn.provider, turn.started), 0);
        // The helper's exit does not show that the application has handled the event. Waiting for
        // the next processed line, 1 to 6 over the three turns, keeps an end from being handled
        // before its start.
        ASSERT_TRUE(waitForLog("event=agent_event_processed", ++events)) << log_.toStdString();
        EXPECT_EQ(runHook(turn.provider, turn.ended), 0);
        ASSERT_TRUE(waitForLog("event=agent_event_processed", ++events)) << log_.toStdString();
    }

    // Quit the way the desktop asks; runs that had ended stay as they are.
    app_.terminate();
    ASSERT_TRUE(app_.waitForFinished(test::kGenerousWaitMs));
    // The application must leave in an orderly way after SIGTERM; dying from the signal would
    // count as a crash exit.
    EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit) << log_.toStdString();

    CoreDataLocalStore database(QString(), false,
                                std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
    const QList<AgentRun> runs = database.loadAgentRuns();
    const TodoTaskList tasks = database.load().value_or(TodoTaskList());
    // Six events leave three runs, because an ending updates the run its start created. This stops
    // the test before the lookups if the number is off.
    ASSERT_EQ(runs.size(), 3);
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.provider);
        // The provider is enough to identify a run here, since each one appears in a single turn.
        const auto run = std::find_if(runs.begin(), runs.end(), [&](const AgentRun& candidate) {
            return candidate.provider == turn.expectedProvider;
        });
        // Must be an ASSERT, as the lines below dereference the iterator.
        ASSERT_NE(run, runs.end());
        EXPECT_EQ(run->state, AgentRunState::Terminal);
        EXPECT_EQ(run->outcome, AgentRunOutcome::Completed);
        // The run holds the id of its task, so this also proves that the stored link between the
        // two tables still resolves.
        const auto task = std::find_if(tasks.begin(), tasks.end(), [&](const TodoTask& candidate) {
            return candidate.id == run->taskID;
        });
        ASSERT_NE(task, tasks.end());
        EXPECT_EQ(task->source, TodoTaskSource::CodeAgent);
        EXPECT_EQ(task->status, TodoTaskStatus::Done);
        EXPECT_EQ(task->title, turn.expectedTitle);
        EXPECT_EQ(task->detail, turn.expectedDetail);
    }
    // The test never sets this key, so a true value read back from the file was stored by the
    // application during the Cursor turn. A missing key counts as false and fails.
    EXPECT_TRUE(UserDefaults(UserDefaults::standardFilePath())
                    .boolValue(SettingsKey::kCursorConnectionVerified)
                    .value_or(false));
}

// A Codex turn stopped with Ctrl-C ("Interrupt", then "SessionEnd"), and a Claude Code turn
// left open by Esc whose session the user then ends with "/exit" (a session end carrying
// the id of the "/exit" command): both turns end as cancelled while the application runs,
// not as lost when it quits.
TEST_F(AgentMonitoringEndToEndTest, InterruptedTurnsAndEndedSessionsLeaveNoTaskRunning)
{
    ASSERT_TRUE(bridgeStarted()) << log_.toStdString();

    // Five events for two turns. The Codex SessionEnd arrives when its turn is already interrupted
    // and must not change the outcome. The Claude Code SessionEnd carries "exit-command" where the
    // open turn has "p1", so the turn must be closed through its session.
    const std::pair<const char*, QByteArray> events[] = {
        {"CODEX", R"({"hook_event_name":"UserPromptSubmit","session_id":"codex-session","turn_id":"t1",)"
                  R"("prompt":"Rename the module","cwd":"/w/app"})"},
        {"CODEX", R"({"hook_event_name":"Interrupt","session_id":"codex-session","turn_id":"t1",)"
                  R"("reason":"user","cwd":"/w/app","model":"gpt-5","permission_mode":"default",)"
                  R"("transcript_path":null})"},
        {"CODEX", R"({"hook_event_name":"SessionEnd","session_id":"codex-session","reason":"other",)"
                  R"("cwd":"/w/app","transcript_path":null})"},
        {"CLAUDE_CODE", R"({"hook_event_name":"UserPromptSubmit","session_id":"claude-session",)"
                        R"("prompt_id":"p1","prompt":"Explain the cache","cwd":"/w/app"})"},
        {"CLAUDE_CODE", R"({"hook_event_name":"SessionEnd","session_id":"claude-session",)"
                        R"("prompt_id":"exit-command","reason":"prompt_input_exit","cwd":"/w/app"})"},
    };
    qsizetype processed = 0;
    for (const auto& [provider, payload] : events) {
        SCOPED_TRACE(payload.toStdString());
        EXPECT_EQ(runHook(provider, payload), 0);
        // Also waits for the events that create no run, so that all five are handled before the
        // application is asked to quit. Otherwise a turn could still be open at that moment.
        ASSERT_TRUE(waitForLog("event=agent_event_processed", ++processed)) << log_.toStdString();
    }
    app_.terminate();
    ASSERT_TRUE(app_.waitForFinished(test::kGenerousWaitMs));

    CoreDataLocalStore database(QString(), false,
                                std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
    const QList<AgentRun> runs = database.loadAgentRuns();
    const TodoTaskList tasks = database.load().value_or(TodoTaskList());
    // One run for each prompt; neither an interrupt nor a session end may add another.
    ASSERT_EQ(runs.size(), 2);
    for (const AgentRun& run : runs) {
        EXPECT_EQ(run.state, AgentRunState::Terminal);
        EXPECT_EQ(run.outcome, AgentRunOutcome::Cancelled) << "ended by the agent, not lost at quit";
        const auto task = std::find_if(tasks.begin(), tasks.end(),
                                       [&](const TodoTask& candidate) { return candidate.id == run.taskID; });
        ASSERT_NE(task, tasks.end());
        EXPECT_EQ(task->status, TodoTaskStatus::Done);
    }
    // Searched after the exit, so a line written during the quit would be found too.
    EXPECT_FALSE(log_.contains("agent_terminal_orphaned")) << log_.toStdString();
}

// Covers the path from the installer's settings file to the application: the command is read back
// from the file and run through a shell instead of being put together by the test.
TEST_F(AgentMonitoringEndToEndTest, TheInstalledClaudeCodeHookCommandReachesTheRunningApplication)
{
    ASSERT_TRUE(bridgeStarted()) << log_.toStdString();

    // Installed as the settings pane would, from the built helper into the temporary home.
    const AgentHookInstaller installer(home().path(), home().dataHome() + QStringLiteral("/Vellomark"),
                                       QStringLiteral(VELLOMARK_HOOK_PATH));
    installer.install({AgentHookInstaller::Provider::ClaudeCode});
    QFile settings(home().path() + QStringLiteral("/.claude/settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // Unreadable JSON or a missing "hooks" key yields an empty object here, not an error.
    const QJsonObject hooks = QJsonDocument::fromJson(settings.readAll()).object().value("hooks").toObject();

    // Each event's command exactly as written, run the way Claude Code runs it.
    const auto runCommand = [&](const char* event, const QByteArray& payload) {
        // Follows the file's nesting: the event's last group, then the first command in that
        // group. A missing step yields an empty string, which the shell runs with exit code 0, so
        // the processed line in the log is the real proof that the helper ran.
        const QString command = hooks.value(QString::fromLatin1(event))
                                    .toArray()
                                    .last()
                                    .toObject()
                                    .value("hooks")
                                    .toArray()
                                    .first()
                                    .toObject()
                                    .value("command")
                                    .toString();
        QProcess shell;
        // The shell has to split and unquote the command, so a path quoted wrongly by the
        // installer would show up here.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        if (!shell.waitForStarted(test::kGenerousWaitMs)) {
            return -1;
        }
        shell.write(payload);
        shell.closeWriteChannel();
        if (!shell.waitForFinished(test::kGenerousWaitMs)) {
            shell.kill();
            shell.waitForFinished();
            return -1;
        }
        // The shell passes on the exit code of the command, for example 127 when the program is
        // not found.
        return shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    };
    EXPECT_EQ(runCommand("UserPromptSubmit",
                         R"({"hook_event_name":"UserPromptSubmit","session_id":"s1","prompt_id":"p1",)"
                         R"("prompt":"Ship the installer","cwd":"/home/someone/vellomark"})"),
              0);
    ASSERT_TRUE(waitForLog("event=agent_event_processed", 1)) << log_.toStdString();
    EXPECT_EQ(runCommand("Stop", R"({"hook_event_name":"Stop","session_id":"s1","stop_hook_active":false})"),
              0);
    ASSERT_TRUE(waitForLog("event=agent_event_processed", 2)) << log_.toStdString();

    QList<AgentRun> runs;
    TodoTaskList tasks;
    // Without this wrapper a failed quit would end only the helper, and the checks below would run
    // on empty lists.
    ASSERT_NO_FATAL_FAILURE(quitAndRead(runs, tasks));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().provider, AgentProvider::ClaudeCode);
    EXPECT_EQ(runs.first().outcome, AgentRunOutcome::Completed);
    const auto task = std::find_if(tasks.begin(), tasks.end(), [&](const TodoTask& candidate) {
        return candidate.id == runs.first().taskID;
    });
    ASSERT_NE(task, tasks.end());
    EXPECT_EQ(task->title, QStringLiteral("Ship the installer"));
    EXPECT_EQ(task->status, TodoTaskStatus::Done);
}

// Hooks run through a wrapper script of the user's, from one long-lived agent: every event
// comes from a new shell that ends with it, and the turn still ends as the agent ends it.
TEST_F(AgentMonitoringEndToEndTest, ATurnRunThroughAWrapperScriptEndsCompleted)
{
    ASSERT_TRUE(bridgeStarted()) << log_.toStdString();
    // The wrapper script and its notes both live in the temporary home, so they vanish with it.
    const test::HookWrapperLog notes(home().path() + QStringLiteral("/hooks.log"));
    ASSERT_TRUE(notes.isValid());
    const QString wrapper = home().path() + QStringLiteral("/hookwrap.sh");
    ASSERT_TRUE(test::writeHookWrapperScript(wrapper, QStringLiteral(VELLOMARK_HOOK_PATH),
                                             QStringLiteral("CLAUDE_CODE"), notes.path()));
    test::FakeAgentProcess agent(QString::fromStdString(claim_.parent()), {wrapper});
    ASSERT_TRUE(agent.started());
    qsizetype processed = 0;
    // The Stop payload has only the session id in common with the prompt, so neither a turn id nor
    // a shared shell process links the two events.
    for (const QByteArray& payload :
         {QByteArray(R"({"hook_event_name":"UserPromptSubmit","session_id":"wrapped-session",)"
                     R"("prompt_id":"wrapped-prompt","prompt":"Port the build to meson","cwd":"/w/app"})"),
          QByteArray(
              R"({"hook_event_name":"Stop","session_id":"wrapped-session","stop_hook_active":false})")}) {
        SCOPED_TRACE(payload.toStdString());
        // The application handles the event while the script's shell still runs.
        ASSERT_TRUE(agent.startHook(payload));
        ASSERT_TRUE(waitForLog("event=agent_event_processed", ++processed)) << log_.toStdString();
        ASSERT_TRUE(notes.takeNote());
        // The first shell must be gone before the Stop is sent. Were it still running, the test
        // would not show that a turn outlives the process that reported its start.
        ASSERT_TRUE(agent.waitForHookEnd());
    }
    QList<AgentRun> runs;
    TodoTaskList tasks;
    ASSERT_NO_FATAL_FAILURE(quitAndRead(runs, tasks));
    ASSERT_EQ(runs.size(), 1);
    // Completed shows that the Stop ended the run, and not the disappearance of the shell that had
    // announced it.
    EXPECT_EQ(runs.first().outcome, AgentRunOutcome::Completed);
    const auto task = std::find_if(tasks.begin(), tasks.end(), [&](const TodoTask& candidate) {
        return candidate.id == runs.first().taskID;
    });
    ASSERT_NE(task, tasks.end());
    EXPECT_EQ(task->status, TodoTaskStatus::Done);
    EXPECT_FALSE(log_.contains("agent_terminal_orphaned")) << log_.toStdString();
}

} // namespace
} // namespace vellomark
