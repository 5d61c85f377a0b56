#include "Platform/UserDefaults.h"
#include "support/FifoInPlace.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using vellomark::UserDefaults;
using vellomark::test::IsolatedHomeTest;

namespace {

class UserDefaultsTest : public IsolatedHomeTest {
protected:
    QStringList events;
    UserDefaults::EventLog log = [this](const QString& event) { events.append(event); };

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList filesBeside(const QString& path)
    {
        return QFileInfo(path).absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

// Files written by this process may not grow beyond `bytes` while it lives, as on a full
// disk; writes beyond fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

TEST_F(UserDefaultsTest, ValuesSurviveAReopenWithTheirTypes)
{
    const QString path = UserDefaults::standardFilePath();
    EXPECT_TRUE(path.startsWith(home().configHome() + QStringLiteral("/Vellomark/")));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    {
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.setBool(QStringLiteral("flightReminders.sound.enabled"), false));
        EXPECT_TRUE(defaults.setInteger(QStringLiteral("count"), 42));
        EXPECT_TRUE(defaults.setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans")));
        EXPECT_TRUE(defaults.setData(QStringLiteral("blob.v1"), QByteArray("\x00\x01\xff", 3)));
        EXPECT_TRUE(defaults.setDate(QStringLiteral("when"), when));
    }
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.boolValue(QStringLiteral("flightReminders.sound.enabled")), false);
    EXPECT_EQ(reopened.integerValue(QStringLiteral("count")), 42);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("app.language")), QStringLiteral("zh-Hans"));
    EXPECT_EQ(reopened.dataValue(QStringLiteral("blob.v1")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(reopened.dateValue(QStringLiteral("when")), when);
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(UserDefaultsTest, AReaderOfTheWrongTypeGetsNothing)
{
    UserDefaults defaults(UserDefaults::standardFilePath());
    defaults.setInteger(QStringLiteral("number"), 1);
    defaults.setString(QStringLiteral("text"), QStringLiteral("true"));
    defaults.setDouble(QStringLiteral("fraction"), 1.5);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("number")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("text")));
    EXPECT_FALSE(defaults.integerValue(QStringLiteral("text")));
    EXPECT_FALSE(defaults.integerValue(QStringLiteral("fraction")));
    EXPECT_FALSE(defaults.dataValue(QStringLiteral("text")));
    EXPECT_FALSE(defaults.dateValue(QStringLiteral("number")));
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("missing")));
    EXPECT_TRUE(defaults.value(QStringLiteral("missing")).isUndefined());
}

TEST_F(UserDefaultsTest, EveryFileThatCannotBeParsedIsKeptAsideOnTheFirstWrite)
{
    const QString path = UserDefaults::standardFilePath();
    UserDefaults(path).setBool(QStringLiteral("seed"), true);
    const QList<QByteArray> incidents{QByteArray("{not json"), QByteArray(), QByteArray("[1, 2]")};
    for (const QByteArray& junk : incidents) {
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(junk);
        }
        UserDefaults defaults(path);
        defaults.setEventLog(log);
        EXPECT_FALSE(defaults.contains(QStringLiteral("seed")));
        EXPECT_EQ(bytesOf(path), junk) << "nothing touched until a change is made";
        ASSERT_TRUE(defaults.setBool(QStringLiteral("fresh"), true));
        EXPECT_EQ(UserDefaults(path).boolValue(QStringLiteral("fresh")), true);
    }
    // One copy per incident, each with what the file held, readable by the user.
    QList<QByteArray> kept;
    for (const QString& name : filesBeside(path)) {
        if (name.startsWith(QStringLiteral("UserDefaults.json.corrupt-"))) {
            const QString aside = QFileInfo(path).absoluteDir().filePath(name);
            EXPECT_TRUE(QFileInfo(aside).permissions() & QFileDevice::ReadOwner);
            kept.append(bytesOf(aside));
        }
    }
    EXPECT_EQ(kept, incidents);
    EXPECT_EQ(events.count(QStringLiteral("user_defaults_moved_aside")), incidents.size());
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const QString path = UserDefaults::standardFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A link to itself: there is something at the path, and opening it fails (ELOOP), for
    // every user including root.
    ASSERT_EQ(::symlink("UserDefaults.json", QFile::encodeName(path).constData()), 0);
    {
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.setBool(QStringLiteral("fresh"), true)) << "the failure is reported";
        EXPECT_EQ(defaults.boolValue(QStringLiteral("fresh")), true) << "and the value kept in memory";
        defaults.setEventLog(log); // problems met earlier are handed over
    }
    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link stays as it was";
    EXPECT_EQ(events, (QStringList{QStringLiteral("user_defaults_read_failed"),
                                   QStringLiteral("user_defaults_write_failed")}));
    EXPECT_EQ(filesBeside(path), QStringList{QStringLiteral("UserDefaults.json")}) << "nothing moved aside";

    if (::geteuid() != 0) { // root reads whatever the permissions say
        QFile::remove(path);
        UserDefaults(path).setBool(QStringLiteral("seed"), true);
        const QByteArray stored = bytesOf(path);
        QFile::setPermissions(path, QFileDevice::Permissions());
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.setBool(QStringLiteral("fresh"), true));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(bytesOf(path), stored);
    }
}

// A FIFO, a folder or a link to a FIFO where the settings file belongs: the store never waits
// on it, reads or replaces it; the defaults stand in and changes stay in memory.
TEST_F(UserDefaultsTest, APlaceThatHoldsNoPlainFileIsNeverWaitedOnReadOrReplaced)
{
    using vellomark::test::FifoInPlace;
    const QString path = UserDefaults::standardFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QString elsewhere = home().path() + QStringLiteral("/elsewhere.fifo");
    enum class Place { Fifo, Folder, LinkToFifo };
    for (const auto& [name, place] : {std::pair{"a FIFO", Place::Fifo}, std::pair{"a folder", Place::Folder},
                                      std::pair{"a link to a FIFO", Place::LinkToFifo}}) {
        SCOPED_TRACE(name);
        events.clear();
        // The FIFO a wrong wait would be on.
        std::unique_ptr<FifoInPlace> fifo;
        if (place == Place::Folder) {
            ASSERT_TRUE(QDir().mkdir(path));
        } else {
            fifo = std::make_unique<FifoInPlace>(place == Place::Fifo ? path : elsewhere);
            ASSERT_TRUE(fifo->isMade());
        }
        if (place == Place::LinkToFifo) {
            ASSERT_TRUE(QFile::link(elsewhere, path));
        }
        std::unique_ptr<UserDefaults> defaults;
        const auto open = [&] { defaults = std::make_unique<UserDefaults>(path); };
        if (fifo) {
            EXPECT_TRUE(fifo->runWithoutWaiting(open)) << "the store waited on the FIFO";
        } else {
            open();
        }
        ASSERT_TRUE(defaults);
        defaults->setEventLog(log);
        EXPECT_TRUE(defaults->isNotAPlainFile());
        EXPECT_FALSE(defaults->contains(QStringLiteral("app.language"))) << "the defaults stand in";
        EXPECT_FALSE(defaults->setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans")))
            << "the failure is reported";
        EXPECT_EQ(defaults->stringValue(QStringLiteral("app.language")), QStringLiteral("zh-Hans"))
            << "and the value kept in memory";
        if (fifo) {
            EXPECT_TRUE(fifo->runWithoutWaiting([&] { defaults->reload(); }));
        } else {
            defaults->reload();
        }
        EXPECT_TRUE(defaults->isNotAPlainFile());
        EXPECT_EQ(events, (QStringList{QStringLiteral("user_defaults_not_a_plain_file"),
                                       QStringLiteral("user_defaults_write_failed"),
                                       QStringLiteral("user_defaults_not_a_plain_file")}));
        // Left as it was, with nothing moved aside or left beside it.
        EXPECT_EQ(QFileInfo(path).isDir(), place == Place::Folder);
        EXPECT_EQ(QFileInfo(path).isSymLink(), place == Place::LinkToFifo);
        if (fifo) {
            EXPECT_TRUE(fifo->isStillThere());
        }
        EXPECT_EQ(QFileInfo(path).absoluteDir().entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                          QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("UserDefaults.json")});
        defaults.reset();
        ASSERT_TRUE(place == Place::Folder ? QDir().rmdir(path) : QFile::remove(path));
    }

    // A link to a plain file is the file: read and written through, and stays a link.
    const QString kept = home().path() + QStringLiteral("/dotfiles/UserDefaults.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).absolutePath()));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"app.language": "zh-Hans"})");
    }
    ASSERT_TRUE(QFile::link(kept, path));
    UserDefaults linked(path);
    EXPECT_FALSE(linked.isNotAPlainFile());
    EXPECT_EQ(linked.stringValue(QStringLiteral("app.language")), QStringLiteral("zh-Hans"));
    EXPECT_TRUE(linked.setBool(QStringLiteral("onboarding.completed"), true));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(UserDefaults(kept).boolValue(QStringLiteral("onboarding.completed")), true);
}

TEST_F(UserDefaultsTest, AWriteThatFailsKeepsTheOldFileAndSaysSo)
{
    const QString path = UserDefaults::standardFilePath();
    UserDefaults defaults(path);
    defaults.setEventLog(log);
    ASSERT_TRUE(defaults.setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans")));
    const QByteArray stored = bytesOf(path);
    {
        const FileSizeLimit fullDisk(16);
        EXPECT_FALSE(defaults.setString(QStringLiteral("capture.hotKey.keyLabel"), QString(200, u'x')));
        EXPECT_FALSE(defaults.remove(QStringLiteral("app.language")));
    }
    EXPECT_EQ(bytesOf(path), stored);
    EXPECT_EQ(filesBeside(path), QStringList{QStringLiteral("UserDefaults.json")})
        << "no temporary file left";
    EXPECT_EQ(events.count(QStringLiteral("user_defaults_write_failed")), 2);
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("app.language")), QStringLiteral("zh-Hans"));

    // The next write that fits stores everything held in memory, even when it sets a
    // value that memory holds already.
    ASSERT_TRUE(defaults.setString(QStringLiteral("capture.hotKey.keyLabel"), QString(200, u'x')));
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("capture.hotKey.keyLabel")), QString(200, u'x'));
    ASSERT_TRUE(defaults.setBool(QStringLiteral("onboarding.completed"), true));
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("capture.hotKey.keyLabel")), QString(200, u'x'));
    EXPECT_FALSE(reopened.contains(QStringLiteral("app.language")));
}

// Why what is set is not kept, as the window tells it: the write's own error (a full disk, a
// folder that may not be written) while writes fail, none once a write works again; the
// quit's last try (writeAgain) stores what memory holds.
TEST_F(UserDefaultsTest, TheProblemSaysWhyAWriteFailedUntilOneWorks)
{
    using Kind = vellomark::SettingsFileProblem::Kind;
    const QString path = UserDefaults::standardFilePath();
    UserDefaults defaults(path);
    ASSERT_TRUE(defaults.setBool(QStringLiteral("seed"), true));
    EXPECT_EQ(defaults.problem().kind, Kind::None);
    EXPECT_TRUE(defaults.writeAgain()) << "nothing to write";
    {
        const FileSizeLimit fullDisk(16);
        EXPECT_FALSE(defaults.setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans")));
        EXPECT_EQ(defaults.problem(), (vellomark::SettingsFileProblem{Kind::WriteFailed, EFBIG}));
        EXPECT_FALSE(defaults.writeAgain());
    }
    if (::geteuid() != 0) { // root writes whatever the permissions say
        const QString folder = QFileInfo(path).absolutePath();
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_FALSE(defaults.writeAgain());
        EXPECT_EQ(defaults.problem(), (vellomark::SettingsFileProblem{Kind::WriteFailed, EACCES}));
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
    }
    EXPECT_TRUE(defaults.writeAgain());
    EXPECT_EQ(defaults.problem().kind, Kind::None);
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("app.language")), QStringLiteral("zh-Hans"));
}

// A settings file far larger than the store ever writes is not read (no memory goes to it) and
// never replaced; the defaults stand in, changes stay in memory, and the problem says so.
TEST_F(UserDefaultsTest, AFileLargerThanAnySettingsIsNotReadNorReplaced)
{
    using Kind = vellomark::SettingsFileProblem::Kind;
    const QString path = UserDefaults::standardFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(UserDefaults::kMaxFileBytes + 1)); // sparse: nothing on the disk
    }
    UserDefaults defaults(path);
    defaults.setEventLog(log);
    EXPECT_EQ(defaults.problem().kind, Kind::TooLarge);
    EXPECT_FALSE(defaults.contains(QStringLiteral("app.language")));
    EXPECT_FALSE(defaults.setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans")));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("app.language")), QStringLiteral("zh-Hans"));
    EXPECT_FALSE(defaults.writeAgain());
    EXPECT_EQ(defaults.problem().kind, Kind::TooLarge);
    EXPECT_EQ(QFileInfo(path).size(), UserDefaults::kMaxFileBytes + 1) << "left as it is";
    EXPECT_EQ(filesBeside(path), QStringList{QStringLiteral("UserDefaults.json")});
    EXPECT_TRUE(events.contains(QStringLiteral("user_defaults_too_large")));

    // A file of the limit itself is read.
    QFile::remove(path);
    QByteArray json = "{\"app.language\": \"zh-Hans\", \"pad\": \"";
    json += QByteArray(UserDefaults::kMaxFileBytes - json.size() - 2, 'x') + "\"}";
    ASSERT_EQ(json.size(), UserDefaults::kMaxFileBytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(json), json.size());
    file.close();
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("app.language")), QStringLiteral("zh-Hans"));
}

TEST_F(UserDefaultsTest, SettingTheValueTheFileHoldsWritesNothing)
{
    const QString path = UserDefaults::standardFilePath();
    UserDefaults defaults(path);
    ASSERT_TRUE(defaults.setInteger(QStringLiteral("storage.schemaVersion"), 1));
    // A file that changes under the store tells whether it was written again.
    const QByteArray marker = R"({"storage.schemaVersion": 1, "marker": true})";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(marker);
    }
    EXPECT_TRUE(defaults.setInteger(QStringLiteral("storage.schemaVersion"), 1));
    EXPECT_TRUE(defaults.setValues({{QStringLiteral("storage.schemaVersion"), 1}}));
    EXPECT_EQ(bytesOf(path), marker);
    EXPECT_TRUE(defaults.setInteger(QStringLiteral("storage.schemaVersion"), 2));
    EXPECT_EQ(UserDefaults(path).integerValue(QStringLiteral("storage.schemaVersion")), 2);

    // Several values at once: the ones that change and the ones that do not, all kept.
    EXPECT_TRUE(defaults.setValues({{QStringLiteral("storage.schemaVersion"), 2},
                                    {QStringLiteral("app.language"), QStringLiteral("zh-Hans")},
                                    {QStringLiteral("flag"), false}}));
    const UserDefaults reopened(path);
    EXPECT_EQ(reopened.integerValue(QStringLiteral("storage.schemaVersion")), 2);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("app.language")), QStringLiteral("zh-Hans"));
    EXPECT_EQ(reopened.boolValue(QStringLiteral("flag")), false);
}

TEST_F(UserDefaultsTest, TemporaryFilesLeftByAKilledWriterAreRemovedAtStart)
{
    const QString path = UserDefaults::standardFilePath();
    const QDir folder = QFileInfo(path).absoluteDir();
    folder.mkpath(QStringLiteral("."));
    const QStringList kept{QStringLiteral("Other.json.a1B2c3"),
                           QStringLiteral("UserDefaults.json"),
                           QStringLiteral("UserDefaults.json.a1-2c3"),
                           QStringLiteral("UserDefaults.json.a1B2c"),
                           QStringLiteral("UserDefaults.json.a1\u00E92c3"),
                           QStringLiteral("UserDefaults.json.bak"),
                           QStringLiteral("UserDefaults.json.corrupt-20260301T083000Z")};
    for (const QString& name : kept + QStringList{QStringLiteral("UserDefaults.json.a1B2c3"),
                                                  QStringLiteral("UserDefaults.json.QWERTY")}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name == QStringLiteral("UserDefaults.json") ? "{\"k\": 1}" : "{");
    }
    UserDefaults defaults(path);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("k")), 1);
    EXPECT_EQ(filesBeside(path), kept);
}

TEST_F(UserDefaultsTest, StandardInstanceFollowsTheConfigHome)
{
    auto first = UserDefaults::standard();
    EXPECT_EQ(first, UserDefaults::standard());
    first->setInteger(QStringLiteral("k"), 1);
    vellomark::test::ScopedHome other;
    auto second = UserDefaults::standard();
    EXPECT_NE(first, second);
    EXPECT_FALSE(second->contains(QStringLiteral("k")));
}
