/*
 * Exercises the store of the anonymous device identifier against in-memory keychains, one playing
 * the system keychain and, in most tests, a second playing the fallback file. The tests switch the
 * mode of a keychain between calls to imitate one that is locked, absent or refusing writes, then
 * compare the identifier returned with what each side holds. The rule behind most of them is that
 * an identifier, once handed out, stays the same across calls and new stores as long as one side
 * can keep it.
 */
#include "Core/DeviceIdentityStore.h"
#include "Core/JsonCoding.h"
#include "Core/VellomarkError.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using namespace vellomark;

namespace {

// A keychain in memory that can be told to fail.
class FakeKeychain final : public KeychainStoring {
public:
    // RefusingSaves still answers loads and fails only on save; Unavailable and Failing fail every
    // operation, but with different exception types, which lets the tests tell an absent keychain
    // from a locked one.
    enum class Mode { Working, Unavailable, Failing, RefusingSaves };
    Mode mode = Mode::Working;
    std::map<QString, QString> items;
    int saves = 0;
    // Called at the start of every load, outside the keychain's own lock.
    std::function<void()> onLoad;

    void save(const QString& value, const QString& account) override
    {
        check(kSaveFailure);
        if (mode == Mode::RefusingSaves) {
            throw KeychainError(kSaveFailure);
        }
        std::lock_guard lock(mutex_);
        // Counts completed saves only, since a refused one has thrown before this point.
        ++saves;
        items[account] = value;
    }
    std::optional<QString> load(const QString& account) override
    {
        // Runs before the mode check and without the mutex, so a hook that waits here does not
        // keep another thread out of load.
        if (onLoad) {
            onLoad();
        }
        check(kLoadFailure);
        std::lock_guard lock(mutex_);
        const auto it = items.find(account);
        // A missing item gives nullopt, while a stored empty string comes back as a value; the
        // junk test below relies on that difference.
        return it == items.end() ? std::nullopt : std::optional(it->second);
    }
    void remove(const QString& account) override
    {
        check(kDeleteFailure);
        items.erase(account);
    }

private:
    std::mutex mutex_;
    // Throws for the two modes that fail everything and returns for the others. The caller passes
    // the message, so the error tells which operation failed.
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

// True only for a UUID already in upper case, the form the store gives to identifiers it makes. A
// stored lower-case one is valid too but fails here, which shows whether a value was kept or made
// anew.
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
    // Kept in its own case: changing it to upper case would change the identifier.
    EXPECT_EQ(store.anonymousDeviceID(), lower);
    EXPECT_EQ(keychain->saves, 0);

    // An empty text, a text that is no UUID, and a good UUID in braces, which is refused as well.
    // The store has already answered once, so this also shows that it reads the keychain again.
    for (const QString& junk :
         {QString(), QStringLiteral("not-a-uuid"), QStringLiteral("{") + lower + QStringLiteral("}")}) {
        keychain->items[kAccount] = junk;
        const QString replaced = store.anonymousDeviceID();
        EXPECT_TRUE(isUpperCaseUuid(replaced)) << junk.toStdString();
        EXPECT_EQ(keychain->items[kAccount], replaced);
    }
}

TEST(DeviceIdentityStoreTest, FailuresReachTheCallerWhenNoStoreCanHoldTheIdentifier)
{
    auto keychain = std::make_shared<FakeKeychain>();
    auto fallback = std::make_shared<FakeKeychain>();
    keychain->mode = FakeKeychain::Mode::Failing;
    fallback->mode = FakeKeychain::Mode::Failing;
    DeviceIdentityStore store(keychain, fallback);
    EXPECT_THROW(
        {
            try {
                store.anonymousDeviceID();
            } catch (const VellomarkError& error) {
                // Loading fails too, but the error that comes out carries the text of the failed
                // save. It is thrown again so that EXPECT_THROW can see its type.
                EXPECT_EQ(error, VellomarkError::storageFailure(KeychainStoring::kSaveFailure));
                throw;
            }
        },
        VellomarkError);

    // A file that cannot be written, beside a keychain that answers, is no failure.
    keychain->mode = FakeKeychain::Mode::Working;
    const QString identifier = store.anonymousDeviceID();
    EXPECT_EQ(keychain->items[kAccount], identifier);
    EXPECT_EQ(keychain->saves, 1);
    EXPECT_EQ(store.anonymousDeviceID(), identifier);

    keychain->mode = FakeKeychain::Mode::Unavailable;
    // Without a fallback, an absent keychain is a failure as well.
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
    // The identifier made while the keychain was away is copied into it, not replaced by a new
    // one.
    EXPECT_EQ(keychain->items[kAccount], identifier);

    // The identifier of a run does not change within it.
    fallback->items[kAccount] = QStringLiteral("7A0B3C4D-1E2F-4A5B-8C6D-7E8F9A0B1C2D");
    EXPECT_EQ(store.anonymousDeviceID(), identifier);
}

// Each step is a start of the application with the keychain in the given state.
TEST(DeviceIdentityStoreTest, TheIdentifierStaysTheSameWhateverTheKeychainDoes)
{
    using Mode = FakeKeychain::Mode;
    const QString earlier = QStringLiteral("0D1E2F3A-4B5C-4D6E-8F7A-8B9C0D1E2F3A");
    struct Case {
        const char* name;
        std::vector<Mode> modes;                // the keychain at each call
        bool keychainHoldsAnEarlierOne = false; // with no copy in the file
    };
    const Case cases[] = {
        {"unlocked, no bus, unlocked", {Mode::Working, Mode::Unavailable, Mode::Working}},
        {"unlocked, then locked", {Mode::Working, Mode::Failing, Mode::Working}},
        {"refusing saves from the start",
         {Mode::RefusingSaves, Mode::RefusingSaves, Mode::Failing, Mode::Working}},
        {"no bus first, then locked", {Mode::Unavailable, Mode::Failing, Mode::Unavailable, Mode::Working}},
        {"locked first, then unlocked", {Mode::Failing, Mode::Failing, Mode::Working}},
        {"locked over an earlier one, then unlocked", {Mode::Failing, Mode::Failing, Mode::Working}, true},
        {"no bus over an earlier one, then unlocked",
         {Mode::Unavailable, Mode::Working, Mode::Working},
         true},
        {"an earlier one, then no bus", {Mode::Working, Mode::Unavailable, Mode::Working}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto keychain = std::make_shared<FakeKeychain>();
        auto file = std::make_shared<FakeKeychain>();
        if (c.keychainHoldsAnEarlierOne) {
            keychain->items[kAccount] = earlier;
        }
        // This store lives through all the modes of a row, like one long run, while the one made
        // inside the loop has no memory and must find the identifier in the keychain or the file.
        DeviceIdentityStore store(keychain, file);
        QString first;
        for (const Mode mode : c.modes) {
            keychain->mode = mode;
            const QString identifier = store.anonymousDeviceID();
            EXPECT_TRUE(isUpperCaseUuid(identifier));
            if (first.isEmpty()) {
                first = identifier;
            }
            EXPECT_EQ(identifier, first);
            // A store made anew (the next launch) finds the same one.
            EXPECT_EQ(DeviceIdentityStore(keychain, file).anonymousDeviceID(), first);
        }
        EXPECT_EQ(file->items[kAccount], first) << "the file holds a copy";
        // Every row ends in Working, so the keychain has had its chance to take the identifier by
        // now.
        EXPECT_EQ(keychain->items[kAccount], first) << "the keychain is given it once it answers";
        // The earlier identifier wins only if the keychain can be read at the first call. With
        // Failing, Failing, Working over an earlier one, the first call makes a new identifier and
        // keeps it in the file, and the last call writes it over the earlier one in the keychain.
        EXPECT_EQ(first == earlier, c.modes.front() == Mode::Working && c.keychainHoldsAnEarlierOne);
    }
}

TEST(DeviceIdentityStoreTest, ALockedKeyringUsesTheCopyInTheFile)
{
    const QString identifier = QStringLiteral("6F1C2A0E-9B7D-4C1E-8A3F-2D4B5C6E7F80");
    auto keychain = std::make_shared<FakeKeychain>();
    auto file = std::make_shared<FakeKeychain>();
    file->items[kAccount] = identifier;
    keychain->mode = FakeKeychain::Mode::Failing;
    EXPECT_EQ(DeviceIdentityStore(keychain, file).anonymousDeviceID(), identifier);
    EXPECT_EQ(keychain->saves, 0);
}

TEST(DeviceIdentityStoreTest, TwoFirstLookupsAtOnceMakeOneIdentifier)
{
    auto keychain = std::make_shared<FakeKeychain>();
    auto file = std::make_shared<FakeKeychain>();
    // Each lookup waits a little for the other to arrive, so that unserialised lookups
    // would both find no identifier.
    std::atomic<int> inside{0};
    keychain->onLoad = [&] {
        ++inside;
        // Lookups that take turns never meet here, so the first would spin for ever without this
        // limit of 500 ms; it then goes on alone.
        const QDeadlineTimer bound(500);
        while (inside < 2 && !bound.hasExpired()) {
            std::this_thread::yield();
        }
    };
    DeviceIdentityStore store(keychain, file);
    QString first;
    QString second;
    std::thread other([&] { second = store.anonymousDeviceID(); });
    first = store.anonymousDeviceID();
    // `second` is written by the other thread, so it may be read only after the join.
    other.join();
    EXPECT_EQ(first, second);
    // Equal results alone could hide a second write; one save shows that the later lookup took
    // over the first one's identifier.
    EXPECT_EQ(keychain->saves, 1);
}

} // namespace
