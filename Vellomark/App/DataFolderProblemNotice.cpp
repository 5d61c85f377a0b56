#include "App/DataFolderProblemNotice.h"

#include "Core/AppCopy.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"
#include "Platform/UserDefaults.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <cstdio>

namespace vellomark {

void DataFolderProblemNotice::show(const DataFolderProblem& problem, const UserDefaults& defaults,
                                   const PrivacyLogger& logger)
{
    // The log names the cause, never the folder: a path names the user.
    logger.error(QStringLiteral("data_folder_unwritable"),
                 {{QStringLiteral("cause=") + DataFolderProblem::logWord(problem.cause),
                   PrivacyLogValue::boolean(true)},
                  {QStringLiteral("errno"), PrivacyLogValue::numeric(problem.errorNumber)}});
    const AppLanguage language =
        appLanguageFromRaw(defaults.stringValue(SettingsKey::kLanguage).value_or(QString()))
            .value_or(AppLanguage::English);
    const AppCopy copy{language};
    const QString message = copy.dataFolderProblem(problem);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    QMessageBox box(QMessageBox::Critical, copy.pick("Vellomark cannot start", "Vellomark 无法启动"), message,
                    QMessageBox::Ok);
    // The folder's name is the user's, shown as it is written.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(copy.pick("OK", "确定"));
    box.exec();
}

} // namespace vellomark
