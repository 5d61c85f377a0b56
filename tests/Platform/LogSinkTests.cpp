/*
 * Checks that the journal sink counts as available only where a socket accepts connections, and
 * that the system sink is chosen by that answer.
 */
#include "Platform/JournalLogSink.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QLocalServer>

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

TEST(JournalLogSinkTest, AJournalIsThereOnlyWhereItsSocketIs)
{
    QTemporaryDir dir;
    EXPECT_FALSE(JournalLogSink::isAvailable(dir.path() + QStringLiteral("/socket")));
    // An ordinary file at the path must not count: existence alone is not enough.
    QFile plain(dir.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    EXPECT_FALSE(JournalLogSink::isAvailable(plain.fileName()));
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(server.listen(dir.path() + QStringLiteral("/socket")));
    EXPECT_TRUE(JournalLogSink::isAvailable(dir.path() + QStringLiteral("/socket")));

    const bool journalHere = JournalLogSink::isAvailable();
    // The machine running the test may or may not have a journal, so exactly one branch holds.
    EXPECT_EQ(dynamic_cast<JournalLogSink*>(&LogSink::system()) != nullptr, journalHere);
    EXPECT_EQ(dynamic_cast<StandardErrorLogSink*>(&LogSink::system()) != nullptr, !journalHere);
}

} // namespace
