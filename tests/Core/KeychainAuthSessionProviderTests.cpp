/*
 * Checks how KeychainAuthSessionProvider turns a stored header value into a session. The session
 * changes on reload(), which returns whether it differs from before, so the steps on the shared
 * provider depend on their order.
 */
#include "Core/KeychainAuthSessionProvider.h"
#include "support/MemoryKeychain.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// Stands for a keychain that cannot be opened: load() throws, so reload() has to handle the
// exception itself.
class FailingKeychain final : public KeychainStoring {
public:
    void save(const QString&, const QString&) override { throw KeychainError(kSaveFailure); }
    std::optional<QString> load(const QString&) override { throw KeychainUnavailableError(kLoadFailure); }
    void remove(const QString&) override {}
};

TEST(KeychainAuthSessionProviderTest, TheStoredHeaderValueIsTheSession)
{
    auto keychain = std::make_shared<test::MemoryKeychain>();
    KeychainAuthSessionProvider provider(keychain);
    EXPECT_EQ(provider.currentSession(), std::nullopt) << "nothing is read before reload()";
    EXPECT_FALSE(provider.reload());

    struct Case {
        QString stored;
        std::optional<QString> header;
    };
    // Whitespace at the ends is trimmed, but a line break or tab inside refuses the whole value,
    // since a line break would begin another header line.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("Bearer abc\n"), QStringLiteral("Bearer abc")},
             {QStringLiteral("   "), std::nullopt},
             {QStringLiteral("Bearer abc\r\nX-Other: 1"), std::nullopt},
             {QStringLiteral("Bearer a\tb"), std::nullopt},
         }) {
        keychain->save(c.stored, KeychainAuthSessionProvider::kAccount);
        provider.reload();
        EXPECT_EQ(provider.currentSession(), c.header ? std::optional(AuthSession{*c.header}) : std::nullopt)
            << c.stored.toStdString();
    }
    // The last case left no session, so this value counts as a change.
    keychain->save(QStringLiteral("Bearer one"), KeychainAuthSessionProvider::kAccount);
    EXPECT_TRUE(provider.reload());
    EXPECT_FALSE(provider.reload()) << "unchanged";
    keychain->remove(KeychainAuthSessionProvider::kAccount);
    EXPECT_TRUE(provider.reload()) << "signed out";
    EXPECT_EQ(provider.currentSession(), std::nullopt);

    KeychainAuthSessionProvider locked(std::make_shared<FailingKeychain>());
    // False because there was no session before and there is none after the failed load.
    EXPECT_FALSE(locked.reload());
    EXPECT_EQ(locked.currentSession(), std::nullopt);
}

} // namespace
} // namespace vellomark
