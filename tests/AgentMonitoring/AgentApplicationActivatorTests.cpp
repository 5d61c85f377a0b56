/*
 * Checks which running applications AgentApplicationActivator::activate tries, and in what order,
 * on a fixed desktop of four windows, and which identifiers isSafeBundleID accepts. Each table row
 * fills its own FakeRunningApplicationSource, marks some windows as refusing, makes one activate
 * call, and compares the result and the window ids the fake recorded.
 */
#include "AgentMonitoring/Core/AgentApplicationActivator.h"

#include "support/FakeRunningApplicationSource.h"

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

RunningApplication window(quint32 id, const QString& className,
                          std::optional<qint64> processID = std::nullopt)
{
    return {id, className.toLower(), className, processID};
}

TEST(AgentApplicationActivatorTest, TriesTheOriginProcessThenTheCandidatesInOrder)
{
    // Windows 2 and 4 share a class but not a process id, so a row that expects {2} also fixes
    // which of the two terminals is taken.
    const QList<RunningApplication> desktop = {
        window(1, QStringLiteral("kitty"), 100),
        window(2, QStringLiteral("Gnome-terminal"), 200),
        window(3, QStringLiteral("Firefox"), 300),
        window(4, QStringLiteral("Gnome-terminal"), 201),
    };
    struct Case {
        const char* name;
        AgentProvider provider;
        std::optional<QString> originBundleID;
        std::optional<qint32> originProcessID;
        QList<quint32> refused;
        bool result;
        // Attempts in order, refused ones included. With process 200 and window 2 refusing, window
        // 2 is tried as the origin process, again as the terminal candidate, and then window 1
        // accepts: {2, 2, 1}.
        QList<quint32> activated;
    };
    const Case cases[] = {
        {"the origin process of the recorded application",
         AgentProvider::ClaudeCode,
         QStringLiteral("kitty"),
         100,
         {},
         true,
         {1}},
        {"the origin process without a recorded application",
         AgentProvider::Cursor,
         std::nullopt,
         300,
         {},
         true,
         {3}},
        {"a process that became another application: the recorded one first",
         AgentProvider::ClaudeCode,
         QStringLiteral("kitty"),
         300,
         {},
         true,
         {1}},
        {"a process that has exited", AgentProvider::Codex, std::nullopt, 999, {}, true, {2}},
        {"the desktop's terminal before an independent one",
         AgentProvider::ClaudeCode,
         std::nullopt,
         std::nullopt,
         {},
         true,
         {2}},
        {"an origin with a space is skipped",
         AgentProvider::ClaudeCode,
         QStringLiteral("Fire fox"),
         std::nullopt,
         {},
         true,
         {2}},
        {"an origin with a slash is skipped",
         AgentProvider::Codex,
         QStringLiteral("../Firefox"),
         std::nullopt,
         {},
         true,
         {2}},
        {"a refused activation moves on", AgentProvider::ClaudeCode, std::nullopt, 200, {2}, true, {2, 2, 1}},
        {"the editor is not running", AgentProvider::Cursor, std::nullopt, std::nullopt, {}, false, {}},
        {"everything refuses", AgentProvider::ClaudeCode, std::nullopt, std::nullopt, {1, 2}, false, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so refusals and recorded attempts do not carry over.
        FakeRunningApplicationSource applications;
        applications.setApplications(desktop);
        for (const quint32 id : c.refused) {
            applications.refuse(id);
        }
        AgentApplicationActivator activator(applications);
        EXPECT_EQ(activator.activate(c.provider, c.originBundleID, c.originProcessID), c.result);
        EXPECT_EQ(applications.activated(), c.activated);
    }
}

TEST(AgentApplicationActivatorTest, OnlySafeIdentifiersAreLookedUp)
{
    EXPECT_TRUE(AgentApplicationActivator::isSafeBundleID(QStringLiteral("com.mitchellh.ghostty")));
    EXPECT_TRUE(AgentApplicationActivator::isSafeBundleID(QString(160, QLatin1Char('a'))));
    // Length 161 is one past the accepted 160. The Unicode rows matter because a line separator, a
    // zero-width space and a no-break space would all slip past a check for ASCII white space.
    for (const QString& unsafe : {QString(), QString(161, QLatin1Char('a')), QStringLiteral("a b"),
                                  QStringLiteral("a/b"), QStringLiteral("a\tb"), QStringLiteral("a\u2028b"),
                                  QStringLiteral("a\u200Bb"), QStringLiteral("a\u00A0b")}) {
        EXPECT_FALSE(AgentApplicationActivator::isSafeBundleID(unsafe)) << unsafe.toStdString();
    }
    // The built-in candidates must pass the same check as recorded origins; a provider added to
    // kAllAgentProviders is covered without a change here.
    for (const AgentProvider provider : kAllAgentProviders) {
        for (const QString& candidate : AgentApplicationActivator::hostApplications(provider)) {
            EXPECT_TRUE(AgentApplicationActivator::isSafeBundleID(candidate));
        }
    }
}

} // namespace
