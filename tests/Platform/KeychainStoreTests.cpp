#include "Core/DeviceIdentityStore.h"
#include "Core/JsonCoding.h"
#include "Platform/AppPaths.h"
#include "Platform/GLibModule.h"
#include "Platform/KeychainStore.h"
#include "Platform/PrivateFileStore.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

using namespace vellomark;

namespace {

const QString kService = QStringLiteral("com.zevk.Vellomark.tests");

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777)
                                                                   : -1;
}

class KeychainStoreTest : public test::IsolatedHomeTest {
protected:
    test::ScopedEnvironment environment;
};

TEST_F(KeychainStoreTest, WithoutASessionBusTheKeychainIsUnavailableAndTheIdentifierGoesToAPrivateFile)
{
    environment.set("DBUS_SESSION_BUS_ADDRESS",
                    QStringLiteral("unix:path=%1/no-bus-here").arg(home().path()));
    auto keychain = std::make_shared<KeychainStore>(kService);
    EXPECT_THROW(keychain->load(QStringLiteral("anonymous_device_id.v1")), KeychainUnavailableError);
    EXPECT_THROW(keychain->save(QStringLiteral("x"), QStringLiteral("a")), KeychainUnavailableError);
    EXPECT_THROW(keychain->remove(QStringLiteral("a")), KeychainUnavailableError);
    // The application's keychain, in its module, fails the same way.
    EXPECT_THROW(GLibModule::keychain(kService, false)->load(QStringLiteral("a")), KeychainUnavailableError);

    DeviceIdentityStore identity(keychain, std::make_shared<PrivateFileStore>());
    const QString identifier = identity.anonymousDeviceID();
    EXPECT_TRUE(uuidFromText(identifier).has_value());
    EXPECT_EQ(identity.anonymousDeviceID(), identifier);

    const QString file = AppPaths::dataDirectory() + QStringLiteral("/anonymous_device_id.v1");
    EXPECT_EQ(AppPaths::dataDirectory(), home().dataHome() + QStringLiteral("/Vellomark"));
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(AppPaths::dataDirectory()), 0700);
}

TEST_F(KeychainStoreTest, PrivateFilesRefuseAccountNamesThatAreNoPlainFileName)
{
    PrivateFileStore store(home().path() + QStringLiteral("/values"));
    EXPECT_EQ(store.load(QStringLiteral("missing")), std::nullopt);
    EXPECT_NO_THROW(store.remove(QStringLiteral("missing")));
    store.save(QStringLiteral("one"), QStringLiteral("item"));
    store.save(QStringLiteral("two"), QStringLiteral("item"));
    EXPECT_EQ(store.load(QStringLiteral("item")), QStringLiteral("two"));
    store.remove(QStringLiteral("item"));
    EXPECT_EQ(store.load(QStringLiteral("item")), std::nullopt);
    for (const QString& account : {QString(), QStringLiteral("."), QStringLiteral(".."),
                                   QStringLiteral("../x"), QStringLiteral("a/b")}) {
        EXPECT_THROW(store.save(QStringLiteral("v"), account), KeychainError) << account.toStdString();
        EXPECT_THROW(store.load(account), KeychainError) << account.toStdString();
    }
    EXPECT_FALSE(QFile::exists(home().path() + QStringLiteral("/x")));

    QFile invalid(home().path() + QStringLiteral("/values/latin1"));
    ASSERT_TRUE(invalid.open(QIODevice::WriteOnly));
    invalid.write("caf\xe9");
    invalid.close();
    EXPECT_EQ(store.load(QStringLiteral("latin1")), std::nullopt);
}

// The Secret Service itself: the test runs again in a process of its own inside a private
// D-Bus session with a throw-away keyring (gnome-keyring-daemon unlocked with a test
// password, its files under this test's temporary HOME).
bool insideThrowAwayKeyring()
{
    return qEnvironmentVariable("VELLOMARK_TEST_KEYRING_SESSION") == QLatin1String("1");
}

// Runs the test `name` again inside a private D-Bus session where `setUp` (a shell
// command; "$1" is gnome-keyring-daemon) has started the keyring daemon, with no display
// for a prompt, and with the variables `extra` set. Without the tools the test is skipped.
void runInsideThrowAwayKeyring(const QString& setUp, const QString& name,
                               const std::map<QString, QString>& extra = {})
{
    const QString runSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    const QString secretTool = QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
    if (runSession.isEmpty() || keyring.isEmpty() || secretTool.isEmpty()) {
        GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or secret-tool is not installed "
                        "(scripts/setup.sh installs them)";
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLOMARK_TEST_KEYRING_SESSION"), QStringLiteral("1"));
    env.remove(QStringLiteral("DISPLAY")); // no prompt window may be asked for
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const auto& [variable, value] : extra) {
        env.insert(variable, value);
    }
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString self = QCoreApplication::applicationFilePath();
    const QString filter = QStringLiteral("--gtest_filter=KeychainStoreTest.") + name;
    child.start(runSession, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                             setUp + QStringLiteral(" && exec \"$2\" \"$3\""), QStringLiteral("sh"), keyring,
                             self, filter});
    ASSERT_TRUE(child.waitForFinished(test::kGenerousWaitMs));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The daemon with a login keyring unlocked by a test password (its default collection).
const QString kUnlockedKeyring =
    QStringLiteral("printf %s vellomark-test | \"$1\" --unlock --components=secrets >/dev/null");

TEST_F(KeychainStoreTest, StoresReadsReplacesAndRemovesItemsOfTheSecretService)
{
    if (!insideThrowAwayKeyring()) {
        runInsideThrowAwayKeyring(kUnlockedKeyring,
                                  QStringLiteral("StoresReadsReplacesAndRemovesItemsOfTheSecretService"));
        return;
    }

    KeychainStore keychain(kService);
    const QString account = QStringLiteral("test_item.v1");
    EXPECT_EQ(keychain.load(account), std::nullopt);
    EXPECT_NO_THROW(keychain.remove(account));

    keychain.save(QStringLiteral("first"), account);
    keychain.save(QStringLiteral("second ✓"), account);
    EXPECT_EQ(keychain.load(account), QStringLiteral("second ✓"));
    EXPECT_EQ(KeychainStore(QStringLiteral("another.service")).load(account), std::nullopt);

    // The application's keychain goes through its module to the same items.
    const std::shared_ptr<KeychainStoring> application = GLibModule::keychain(kService, true);
    EXPECT_EQ(application->load(account), QStringLiteral("second ✓"));
    application->save(QStringLiteral("third"), account);
    EXPECT_EQ(keychain.load(account), QStringLiteral("third"));

    keychain.remove(account);
    EXPECT_EQ(keychain.load(account), std::nullopt);

    // The device identifier lives in the keychain, with a private copy for the times the
    // keychain does not answer.
    auto shared = std::make_shared<KeychainStore>(kService);
    DeviceIdentityStore identity(shared, std::make_shared<PrivateFileStore>());
    const QString identifier = identity.anonymousDeviceID();
    EXPECT_TRUE(uuidFromText(identifier).has_value());
    EXPECT_EQ(shared->load(DeviceIdentityStore::kAccount), identifier);
    EXPECT_EQ(DeviceIdentityStore(shared).anonymousDeviceID(), identifier);
    QFile copy(AppPaths::dataDirectory() + QStringLiteral("/anonymous_device_id.v1"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), identifier.toUtf8());
    EXPECT_EQ(copy.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

// Two runs of the application over `keychain` read the same identifier, kept in the private file.
void expectAStableIdentifierInThePrivateFile(const std::shared_ptr<KeychainStoring>& keychain)
{
    const QString identifier =
        DeviceIdentityStore(keychain, std::make_shared<PrivateFileStore>()).anonymousDeviceID();
    EXPECT_TRUE(uuidFromText(identifier).has_value());
    EXPECT_EQ(PrivateFileStore().load(DeviceIdentityStore::kAccount), identifier);
    EXPECT_EQ(DeviceIdentityStore(keychain, std::make_shared<PrivateFileStore>()).anonymousDeviceID(),
              identifier)
        << "the next run";
}

// The device identifier is no secret: a keyring that does not exist yet is not created for
// it, and a locked one is not unlocked, since either would raise a password prompt. The
// private file serves, and the identifier stays the same from one run to the next.
TEST_F(KeychainStoreTest, TheIdentifierNeverAsksForAKeyringThatDoesNotExist)
{
    if (!insideThrowAwayKeyring()) {
        runInsideThrowAwayKeyring(QStringLiteral("\"$1\" --start --components=secrets >/dev/null"),
                                  QStringLiteral("TheIdentifierNeverAsksForAKeyringThatDoesNotExist"));
        EXPECT_TRUE(QDir(home().dataHome() + QStringLiteral("/keyrings"))
                        .entryList({QStringLiteral("*.keyring")}, QDir::Files)
                        .isEmpty())
            << "no keyring was created";
        return;
    }
    auto keychain = std::make_shared<KeychainStore>(kService, KeychainStore::Prompts::Never);
    EXPECT_THROW(keychain->load(DeviceIdentityStore::kAccount), KeychainUnavailableError);
    EXPECT_THROW(keychain->save(QStringLiteral("x"), DeviceIdentityStore::kAccount),
                 KeychainUnavailableError);
    expectAStableIdentifierInThePrivateFile(keychain);
}

// Locks the login keyring of the daemon, as a screen lock or a login without its password
// leaves it.
const QString kLockTheKeyring =
    QStringLiteral(" && gdbus call --session --dest org.freedesktop.secrets "
                   "--object-path /org/freedesktop/secrets "
                   "--method org.freedesktop.Secret.Service.Lock "
                   "\"['/org/freedesktop/secrets/collection/login']\" >/dev/null");

// Stores `value` under `account` in the daemon's login keyring, with another program.
QString storedInTheKeyring(const QString& value, const QString& account)
{
    return QStringLiteral(" && printf %s %1 | secret-tool store --label=x service %2 account %3")
        .arg(value, kService, account);
}

TEST_F(KeychainStoreTest, TheIdentifierNeverAsksToUnlockALockedKeyring)
{
    if (!insideThrowAwayKeyring()) {
        runInsideThrowAwayKeyring(
            kUnlockedKeyring + storedInTheKeyring(QStringLiteral("locked-away"), QStringLiteral("other.v1")) +
                kLockTheKeyring,
            QStringLiteral("TheIdentifierNeverAsksToUnlockALockedKeyring"));
        return;
    }
    auto keychain = std::make_shared<KeychainStore>(kService, KeychainStore::Prompts::Never);
    EXPECT_THROW(keychain->load(QStringLiteral("other.v1")), KeychainUnavailableError);
    EXPECT_THROW(keychain->remove(QStringLiteral("other.v1")), KeychainUnavailableError);
    expectAStableIdentifierInThePrivateFile(keychain);
}

// The items of `account` in the daemon's keyrings, as another program sees them.
int itemsInTheKeyring(const QString& account)
{
    QProcess search;
    search.start(QStandardPaths::findExecutable(QStringLiteral("secret-tool")),
                 {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"), kService,
                  QStringLiteral("account"), account});
    if (!search.waitForFinished(test::kGenerousWaitMs)) {
        search.kill();
        search.waitForFinished(test::kGenerousWaitMs);
        return -1;
    }
    int items = 0;
    for (const QByteArray& line : search.readAllStandardOutput().split('\n')) {
        items += line.startsWith("[/") ? 1 : 0;
    }
    return items;
}

// What `secret-tool lookup` reads for `account`, as the README tells users to read it.
QByteArray lookedUpInTheKeyring(const QString& account)
{
    QProcess lookup;
    lookup.start(
        QStandardPaths::findExecutable(QStringLiteral("secret-tool")),
        {QStringLiteral("lookup"), QStringLiteral("service"), kService, QStringLiteral("account"), account});
    if (!lookup.waitForFinished(test::kGenerousWaitMs)) {
        lookup.kill();
        lookup.waitForFinished(test::kGenerousWaitMs);
    }
    return lookup.readAllStandardOutput();
}

// `secret-tool store` writes an item under a schema of its own, which the keychain's save
// does not make over: the save removes it, whichever program wrote it, and leaves one item
// with the new value. Items that are there twice already (an older version's and another
// program's, or two of another program) are read in a fixed order: the one written last.
TEST_F(KeychainStoreTest, ASaveReplacesAnItemAnotherProgramWroteAndALoadNeverDependsOnTheOrderOfDuplicates)
{
    if (!insideThrowAwayKeyring()) {
        // Two items for "twice.v1" that differ in a third attribute, the second written last.
        runInsideThrowAwayKeyring(
            kUnlockedKeyring + storedInTheKeyring(QStringLiteral("before"), QStringLiteral("prompting.v1")) +
                storedInTheKeyring(QStringLiteral("before"), QStringLiteral("silent.v1")) +
                QStringLiteral(" && printf first | secret-tool store --label=x service %1 account twice.v1 "
                               "origin first && printf second | secret-tool store --label=x service %1 "
                               "account twice.v1 origin second")
                    .arg(kService),
            QStringLiteral(
                "ASaveReplacesAnItemAnotherProgramWroteAndALoadNeverDependsOnTheOrderOfDuplicates"));
        return;
    }

    for (const auto prompts : {KeychainStore::Prompts::Allowed, KeychainStore::Prompts::Never}) {
        const QString account = prompts == KeychainStore::Prompts::Allowed ? QStringLiteral("prompting.v1")
                                                                           : QStringLiteral("silent.v1");
        SCOPED_TRACE(account.toStdString());
        KeychainStore keychain(kService, prompts);
        ASSERT_EQ(itemsInTheKeyring(account), 1);
        EXPECT_EQ(keychain.load(account), QStringLiteral("before"));
        keychain.save(QStringLiteral("after"), account);
        EXPECT_EQ(itemsInTheKeyring(account), 1);
        EXPECT_EQ(lookedUpInTheKeyring(account), QByteArray("after"));
        for (int load = 0; load < 5; ++load) {
            EXPECT_EQ(keychain.load(account), QStringLiteral("after"));
        }
        keychain.save(QStringLiteral("again"), account);
        EXPECT_EQ(itemsInTheKeyring(account), 1);
        EXPECT_EQ(keychain.load(account), QStringLiteral("again"));
    }

    const QString twice = QStringLiteral("twice.v1");
    ASSERT_EQ(itemsInTheKeyring(twice), 2);
    for (const auto prompts : {KeychainStore::Prompts::Allowed, KeychainStore::Prompts::Never}) {
        for (int load = 0; load < 5; ++load) {
            EXPECT_EQ(KeychainStore(kService, prompts).load(twice), QStringLiteral("second"));
        }
    }
    KeychainStore(kService, KeychainStore::Prompts::Never).save(QStringLiteral("third"), twice);
    EXPECT_EQ(itemsInTheKeyring(twice), 1);
    EXPECT_EQ(lookedUpInTheKeyring(twice), QByteArray("third"));
    KeychainStore(kService).remove(twice);
    EXPECT_EQ(itemsInTheKeyring(twice), 0);
}

// The keyring holds an identifier from before its private copy existed. The application
// starts twice with the keyring locked, then once after a login that unlocks it: the
// identifier handed out while it was locked is kept, and the keyring is given it.
TEST_F(KeychainStoreTest, AnIdentifierMadeWhileTheKeyringWasLockedStaysOnceItIsUnlocked)
{
    const QString name = QStringLiteral("AnIdentifierMadeWhileTheKeyringWasLockedStaysOnceItIsUnlocked");
    const QString earlier = QStringLiteral("0D1E2F3A-4B5C-4D6E-8F7A-8B9C0D1E2F3A");
    const QString phaseVariable = QStringLiteral("VELLOMARK_TEST_KEYRING_PHASE");
    const QString filesVariable = QStringLiteral("VELLOMARK_TEST_IDENTIFIER_FILES");
    if (!insideThrowAwayKeyring()) {
        // The copy lives here, across both sessions; the keyring's files live in this HOME.
        const QString files = home().path() + QStringLiteral("/identifier-copy");
        runInsideThrowAwayKeyring(
            kUnlockedKeyring + storedInTheKeyring(earlier, DeviceIdentityStore::kAccount) + kLockTheKeyring,
            name, {{phaseVariable, QStringLiteral("locked")}, {filesVariable, files}});
        if (IsSkipped() || HasFailure()) {
            return;
        }
        runInsideThrowAwayKeyring(kUnlockedKeyring, name,
                                  {{phaseVariable, QStringLiteral("unlocked")}, {filesVariable, files}});
        return;
    }

    const QString files = qEnvironmentVariable(filesVariable.toUtf8().constData());
    ASSERT_FALSE(files.isEmpty());
    auto keychain = std::make_shared<KeychainStore>(kService, KeychainStore::Prompts::Never);
    const auto start = [&] {
        return DeviceIdentityStore(keychain, std::make_shared<PrivateFileStore>(files)).anonymousDeviceID();
    };
    if (qEnvironmentVariable(phaseVariable.toUtf8().constData()) == QLatin1String("locked")) {
        EXPECT_THROW(keychain->load(DeviceIdentityStore::kAccount), KeychainUnavailableError);
        const QString identifier = start();
        EXPECT_TRUE(uuidFromText(identifier).has_value());
        EXPECT_NE(identifier, earlier);
        EXPECT_EQ(start(), identifier) << "the next start";
        EXPECT_EQ(PrivateFileStore(files).load(DeviceIdentityStore::kAccount), identifier);
        return;
    }

    const std::optional<QString> handedOut = PrivateFileStore(files).load(DeviceIdentityStore::kAccount);
    ASSERT_TRUE(handedOut.has_value());
    ASSERT_NE(*handedOut, earlier);
    EXPECT_EQ(keychain->load(DeviceIdentityStore::kAccount), earlier) << "the keyring is open";
    EXPECT_EQ(start(), *handedOut);
    EXPECT_EQ(keychain->load(DeviceIdentityStore::kAccount), *handedOut);
    EXPECT_EQ(PrivateFileStore(files).load(DeviceIdentityStore::kAccount), *handedOut);
    EXPECT_EQ(start(), *handedOut) << "the next start";
}

} // namespace
