#include "App/DataFolderProblemNotice.h"

#include "Core/AppCopy.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"
#include "Platform/TerminationSignalNotifier.h"
#include "Platform/UserDefaults.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <cstdio>

namespace vellomark {

namespace {

AppCopy copyOf(const UserDefaults& defaults)
{
    return AppCopy{appLanguageFromRaw(defaults.stringValue(SettingsKey::kLanguage).value_or(QString()))
                       .value_or(AppLanguage::English)};
}

// The message on standard error at once, then in a window until it is closed or the process
// is asked to end.
void tell(const AppCopy& copy, const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, copy.pick("Vellomark cannot start", "Vellomark 无法启动"), message,
                    QMessageBox::Ok);
    // The path is the user's, shown as it is written.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(copy.pick("OK", "确定"));
    // The application's own quit path is not set up yet: a request to end closes the window.
    TerminationSignalNotifier endRequests;
    QObject::connect(&endRequests, &TerminationSignalNotifier::received, &box, &QMessageBox::reject);
    box.exec();
}

} // namespace

void DataFolderProblemNotice::show(const DataFolderProblem& problem, const UserDefaults& defaults,
                                   const PrivacyLogger& logger)
{
    // The log names the cause, never the folder: a path names the user.
    logger.error(QStringLiteral("data_folder_unwritable"),
                 {{QStringLiteral("cause=") + DataFolderProblem::logWord(problem.cause),
                   PrivacyLogValue::boolean(true)},
                  {QStringLiteral("errno"), PrivacyLogValue::numeric(problem.errorNumber)}});
    const AppCopy copy = copyOf(defaults);
    tell(copy, copy.dataFolderProblem(problem));
}

void DataFolderProblemNotice::showInstanceLockNotAPlainFile(const QString& lockFile,
                                                            const UserDefaults& defaults,
                                                            const PrivacyLogger& logger)
{
    logger.error(QStringLiteral("instance_lock_not_a_plain_file"));
    const AppCopy copy = copyOf(defaults);
    tell(copy, copy.instanceLockNotAPlainFile(lockFile));
}

} // namespace vellomark
