#include "App/DataFolderProblemNotice.h"
#include "Core/PrivacyLogger.h"
#include "Platform/UserDefaults.h"
#include "support/MemoryLogSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>

namespace vellomark {
namespace {

// The window names the folder; the log names the event and the cause's kind, never a path.
TEST(DataFolderProblemNoticeTest, TheWindowNamesTheFolderAndTheLogOnlyTheCause)
{
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    const QString folder = home.filePath(QStringLiteral("Zoë's data/Vellomark"));
    test::MemoryLogSink log;
    QString shown;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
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
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(home.path()) || line.contains(QStringLiteral("Zoë")) ||
                     line.contains(QLatin1Char('/')))
            << line.toStdString();
    }
}

} // namespace
} // namespace vellomark
