/*
 * Opens each startup notice as a real modal window and checks both what the user reads and what
 * reaches the log. The call that shows the notice does not return until the window has gone, so
 * each test starts a repeating timer first. Its slot runs inside the window's own event loop,
 * finds the active modal widget, notes what the test needs and brings the window to an end. The
 * expectations after the call then read what the slot noted.
 */
#include "App/DataFolderProblemNotice.h"
#include "Core/AppCopy.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"
#include "Platform/UserDefaults.h"
#include "support/MemoryLogSink.h"
#include "support/RenderOutput.h"
#include "support/Waits.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace vellomark {
namespace {

// The window names the folder; the log names the event and the cause's kind, never a path.
TEST(DataFolderProblemNoticeTest, TheWindowNamesTheFolderAndTheLogOnlyTheCause)
{
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    // The non-ASCII letter, apostrophe and space make the check on the window text fail if the
    // path is altered on its way there.
    const QString folder = home.filePath(QStringLiteral("Zoë's data/Vellomark"));
    test::MemoryLogSink log;
    QString shown;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // A tick before the box is up gets null from the cast and does nothing; the next one, 10
        // ms later, looks again.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The text is read before accept(), because the box may be gone once the call returns.
            shown = box->text();
            box->accept();
        }
    });
    closer.start();
    DataFolderProblemNotice::show({folder, DataFolderProblem::Cause::Full, ENOSPC}, defaults,
                                  PrivacyLogger());

    EXPECT_TRUE(shown.contains(folder)) << shown.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("event=data_folder_unwritable")));
    EXPECT_TRUE(log.contains(QStringLiteral("cause=full")));
    // The slash check also catches a relative or shortened path, which the home path and the name
    // would miss.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(home.path()) || line.contains(QStringLiteral("Zoë")) ||
                     line.contains(QLatin1Char('/')))
            << line.toStdString();
    }
}

// A lock file's place that holds no plain file: the window names the file in the settings'
// language, the log only the event.
TEST(DataFolderProblemNoticeTest, ALockFileThatIsNoPlainFileIsToldNamingIt)
{
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString lockFile =
        home.filePath(QStringLiteral("Zoë's data/Vellomark/com.zevk.Vellomark.instance.lock"));
    for (const AppLanguage language : kAllAppLanguages) {
        SCOPED_TRACE(toRaw(language).toStdString());
        UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
        // Both rounds share one settings file, so each stores its own language before the notice
        // is shown.
        defaults.setString(SettingsKey::kLanguage, toRaw(language));
        test::MemoryLogSink log;
        QString shown;
        QString title;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                title = box->windowTitle();
                test::writeRenderIfRequested(
                    box->grab().toImage(),
                    QStringLiteral("startup_instance_lock") +
                        (language == AppLanguage::English ? QStringLiteral("_en") : QStringLiteral("_zh")));
                box->accept();
            }
        });
        closer.start();
        DataFolderProblemNotice::showInstanceLockNotAPlainFile(lockFile, defaults, PrivacyLogger());

        EXPECT_EQ(shown, AppCopy{language}.instanceLockNotAPlainFile(lockFile));
        // The comparison above would still pass if the copy itself left the path out; this one
        // would not.
        EXPECT_TRUE(shown.contains(lockFile));
        EXPECT_EQ(title, AppCopy{language}.pick("Vellomark cannot start", "Vellomark 无法启动"));
        // Comparing the whole list allows exactly one line, with no metadata after the event.
        EXPECT_EQ(log.lines(),
                  QStringList{QStringLiteral("event=instance_lock_not_a_plain_file metadata_keys=")});
    }
}

// The application's quit path is not there yet while the window is up: a SIGTERM closes it.
TEST(DataFolderProblemNoticeTest, ARequestToEndClosesTheWindow)
{
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    bool asked = false;
    QTimer asker;
    asker.setInterval(10);
    QObject::connect(&asker, &QTimer::timeout, [&] {
        // The signal waits until the window is up and is sent once, though the timer keeps
        // ticking.
        if (!asked && QApplication::activeModalWidget()) {
            asked = true;
            ::kill(::getpid(), SIGTERM);
        }
    });
    asker.start();
    // Should the signal not close it, the window goes after the generous wait and the test fails.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] {
        if (auto* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    fallback.start(test::kGenerousWaitMs);
    DataFolderProblemNotice::show({home.path(), DataFolderProblem::Cause::ReadOnly, EROFS}, defaults,
                                  PrivacyLogger());
    EXPECT_TRUE(asked);
    // A single-shot timer turns inactive when it fires, so an active one means the window closed
    // before the wait ran out.
    EXPECT_TRUE(fallback.isActive()) << "closed by the signal";
}

} // namespace
} // namespace vellomark
