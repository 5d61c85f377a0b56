#include "Platform/PrivateFileStore.h"
#include "support/FifoInPlace.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

class PrivateFileStoreTest : public test::IsolatedHomeTest {};

// The device identifier's copy is read at start when a backend is set up: a FIFO in its place
// is never waited on, a folder never read. Either is a failed read, which the identity store
// answers from the keychain.
TEST_F(PrivateFileStoreTest, AValueFileThatIsNoPlainFileIsAFailedReadNeverAWait)
{
    const QString folder = home().path() + QStringLiteral("/values");
    ASSERT_TRUE(QDir().mkpath(folder));
    PrivateFileStore store(folder);
    test::FifoInPlace fifo(folder + QStringLiteral("/fifo"));
    ASSERT_TRUE(fifo.isMade());
    bool threw = false;
    EXPECT_TRUE(fifo.runWithoutWaiting([&] {
        try {
            store.load(QStringLiteral("fifo"));
        } catch (const KeychainError&) {
            threw = true;
        }
    })) << "the read waited on the FIFO";
    EXPECT_TRUE(threw);
    EXPECT_TRUE(fifo.isStillThere());

    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/folder")));
    EXPECT_THROW(store.load(QStringLiteral("folder")), KeychainError);

    EXPECT_EQ(store.load(QStringLiteral("missing")), std::nullopt);
    store.save(QStringLiteral("F0F0F0F0-0000-4000-8000-000000000000"), QStringLiteral("short"));
    EXPECT_EQ(store.load(QStringLiteral("short")), QStringLiteral("F0F0F0F0-0000-4000-8000-000000000000"));
}

} // namespace
} // namespace vellomark
