/*
 * Asks the user what to do when work could not be saved before quitting. The question is built by
 * make, shown by ask and read by answerOf, with each button carrying its own answer as a property.
 * Building and reading are thus separate from the blocking wait, and the answer does not depend on
 * a button's text or position.
 */
#include "App/UnsavedChangesQuestion.h"

#include "Core/AppCopy.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace vellomark {

namespace {

// Written by make and read by answerOf, so both must use this same name.
const char* const kAnswerProperty = "vellomarkUnsavedAnswer";

} // namespace

// Builds the box without showing it. It has no parent, so the caller owns it and must delete it.
QMessageBox* UnsavedChangesQuestion::make(const UnsavedWork& unsaved, AppLanguage language)
{
    const AppCopy copy{language};
    // Two changed tasks and one removed give "Quitting now loses 3 task changes."; a sum of 1
    // takes the singular. With a sum of 0 the text warns of the loss without a number.
    const int changes = unsaved.tasksChanged + unsaved.tasksRemoved;
    QString text =
        copy.pick("Your latest changes could not be saved: the disk that holds Vellomark's data is "
                  "full or cannot be written.",
                  "最近的更改未能保存：存放 Vellomark 数据的磁盘已满或无法写入。");
    if (changes > 0) {
        text += copy.isChinese()
                    ? QStringLiteral(u"现在退出会丢失 %1 项任务更改。").arg(changes)
                    : QStringLiteral(" Quitting now loses %1 task %2.")
                          .arg(changes)
                          .arg(changes == 1 ? QStringLiteral("change") : QStringLiteral("changes"));
    } else {
        text += copy.pick(" Quitting now loses them.", "现在退出会丢失这些更改。");
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vellomark"),
                                copy.pick("Quit and lose unsaved changes?", "退出并丢失未保存的更改？"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(text + QLatin1Char('\n') +
                            copy.pick("Free some space, then choose Try Again to save them and quit.",
                                      "请释放一些空间，然后选择“重试”以保存更改并退出。"));
    box->setWindowModality(Qt::ApplicationModal);
    auto add = [box](const QString& title, QMessageBox::ButtonRole role,
                     AppTerminationCoordinator::UnsavedAnswer answer) {
        QPushButton* button = box->addButton(title, role);
        button->setProperty(kAnswerProperty, static_cast<int>(answer));
        return button;
    };
    QPushButton* tryAgain = add(copy.pick("Try Again", "重试"), QMessageBox::AcceptRole,
                                AppTerminationCoordinator::UnsavedAnswer::TryAgain);
    QPushButton* keepOpen = add(copy.pick("Keep Vellomark Open", "不退出"), QMessageBox::RejectRole,
                                AppTerminationCoordinator::UnsavedAnswer::KeepOpen);
    add(copy.pick("Quit and Lose Changes", "退出并丢失更改"), QMessageBox::DestructiveRole,
        AppTerminationCoordinator::UnsavedAnswer::QuitAnyway);
    // Return tries the save again and Escape keeps the application open, so neither key discards
    // anything.
    box->setDefaultButton(tryAgain);
    box->setEscapeButton(keepOpen);
    return box;
}

AppTerminationCoordinator::UnsavedAnswer UnsavedChangesQuestion::answerOf(const QMessageBox& box)
{
    // Closed without a button (Escape, the window's close button, the quit ending it).
    const QAbstractButton* clicked = box.clickedButton();
    // Only a button that carries an answer can yield anything but KeepOpen, so a dismissed
    // question does not lose the changes.
    if (clicked == nullptr || !clicked->property(kAnswerProperty).isValid()) {
        return AppTerminationCoordinator::UnsavedAnswer::KeepOpen;
    }
    return static_cast<AppTerminationCoordinator::UnsavedAnswer>(clicked->property(kAnswerProperty).toInt());
}

AppTerminationCoordinator::UnsavedAnswer UnsavedChangesQuestion::ask(const UnsavedWork& unsaved,
                                                                     AppLanguage language)
{
    // Owns the box until after answerOf has read the clicked button, which belongs to the box.
    const std::unique_ptr<QMessageBox> box(make(unsaved, language));
    // The keyboard goes to the question, also where no window manager hands it over (the
    // window that had it, a capture overlay, may just have gone).
    box->show();
    box->activateWindow();
    // Blocks in a nested event loop until the box is closed, so timers and other events still run
    // meanwhile.
    box->exec();
    return answerOf(*box);
}

} // namespace vellomark
