#include "Core/DeviceIdentityStore.h"
#include "Core/VellomarkError.h"
#include "Core/JsonCoding.h"

#include <gtest/gtest.h>

#include <map>

using namespace vellomark;

namespace {

// A keychain in memory that can be told to fail.
class FakeKeychain final : public KeychainStoring {
public:
    enum class Mode { Working, Unavailable, Failing };
    Mode mode = Mode::Working;
    std::map<QString, QString> items;
    int saves = 0;

    void save(const QString& value, const QString& account) override
    {
        check(kSaveFailure);
        ++saves;
        items[account] = value;
    }
    std::optional<QString> load(const QString& account) override
    {
        check(kLoadFailure);
        const auto it = items.find(account);
        return it == items.end() ? std::nullopt : std::optional(it->second);
    }
    void remove(const QString& account) override
    {
        check(kDeleteFailure);
        items.erase(account);
    }

private:
    void check(const QString& message) const
    {
        if (mode == Mode::Unavailable) {
            throw KeychainUnavailableError(message);
        }
        if (mode == Mode::Failing) {
            throw KeychainError(message);
        }
    }
};

const QString kAccount = QStringLiteral("anonymous_device_id.v1");

bool isUpperCaseUuid(const QString& text)
{
    return uuidFromText(text).has_value() && text == text.toUpper();
}

TEST(DeviceIdentityStoreTest, MakesAnIdentifierOnceAndKeepsIt)
{
    auto keychain = std::make_shared<FakeKeychain>();
    DeviceIdentityStore store(keychain);
    const QString first = store.anonymousDeviceID();
    EXPECT_TRUE(isUpperCaseUuid(first)) << first.toStdString();
    EXPECT_EQ(keychain->items[kAccount], first);
    EXPECT_EQ(store.anonymousDeviceID(), first);
    EXPECT_EQ(keychain->saves, 1);
}

TEST(DeviceIdentityStoreTest, KeepsAStoredUuidAsItIsAndReplacesAnythingElse)
{
    const QString lower = QStringLiteral("6f1c2a0e-9b7d-4c1e-8a3f-2d4b5c6e7f80");
    auto keychain = std::make_shared<FakeKeychain>();
    keychain->items[kAccount] = lower;
    DeviceIdentityStore store(keychain);
    EXPECT_EQ(store.anonymousDeviceID(), lower);
    EXPECT_EQ(keychain->saves, 0);

    for (const QString& junk :
         {QString(), QStringLiteral("not-a-uuid"), QStringLiteral("{") + lower + QStringLiteral("}")}) {
        keychain->items[kAccount] = junk;
        const QString replaced = store.anonymousDeviceID();
        EXPECT_TRUE(isUpperCaseUuid(replaced)) << junk.toStdString();
        EXPECT_EQ(keychain->items[kAccount], replaced);
    }
}

TEST(DeviceIdentityStoreTest, KeychainFailuresReachTheCaller)
{
    auto keychain = std::make_shared<FakeKeychain>();
    auto fallback = std::make_shared<FakeKeychain>();
    keychain->mode = FakeKeychain::Mode::Failing;
    DeviceIdentityStore store(keychain, fallback);
    EXPECT_THROW(
        {
            try {
                store.anonymousDeviceID();
            } catch (const VellomarkError& error) {
                EXPECT_EQ(error, VellomarkError::storageFailure(KeychainStoring::kLoadFailure));
                throw;
            }
        },
        VellomarkError);
    EXPECT_TRUE(fallback->items.empty());

    keychain->mode = FakeKeychain::Mode::Unavailable;
    EXPECT_THROW(DeviceIdentityStore(keychain).anonymousDeviceID(), VellomarkError);
}

TEST(DeviceIdentityStoreTest, AnUnansweredKeychainFallsBackAndTheIdentifierMovesBackLater)
{
    auto keychain = std::make_shared<FakeKeychain>();
    auto fallback = std::make_shared<FakeKeychain>();
    keychain->mode = FakeKeychain::Mode::Unavailable;
    DeviceIdentityStore store(keychain, fallback);
    const QString identifier = store.anonymousDeviceID();
    EXPECT_EQ(fallback->items[kAccount], identifier);
    EXPECT_EQ(store.anonymousDeviceID(), identifier);

    keychain->mode = FakeKeychain::Mode::Working;
    EXPECT_EQ(store.anonymousDeviceID(), identifier);
    EXPECT_EQ(keychain->items[kAccount], identifier);

    // Once the keychain holds one, the keychain's identifier wins.
    fallback->items[kAccount] = QStringLiteral("7A0B3C4D-1E2F-4A5B-8C6D-7E8F9A0B1C2D");
    EXPECT_EQ(store.anonymousDeviceID(), identifier);
}

} // namespace
