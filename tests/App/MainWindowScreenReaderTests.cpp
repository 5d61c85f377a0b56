/*
 * Drives the main window by key presses and checks where the focus lands, whether its ring shows
 * and what the accessibility tree says. One fixture fills the task store and supplies helpers that
 * switch language, press controls and walk with Tab; the tests on it follow single journeys
 * through sheets, lists and the sidebar. A second fixture builds on it to open one surface at a
 * time and audit the whole window in each language. The window is shared by the language rounds of
 * a test, so a round has to close what it opened and put back the data it changed.
 */
#include "App/MainWindowKeyboardTest.h"
#include "CalendarImport/CalendarAccessDialog.h"
#include "Capture/CapturePipelineView.h"
#include "Capture/ManualTextCaptureSheet.h"
#include "Capture/OCRReviewSheet.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/NotificationHub.h"
#include "Core/TaskStore.h"
#include "MainWindow/HistorySection.h"
#include "MainWindow/HistoryView.h"
#include "MainWindow/RootSidebar.h"
#include "MainWindow/SidebarItemButton.h"
#include "Settings/SettingsView.h"
#include "Today/TaskEditorSheet.h"
#include "Today/TodayListView.h"
#include "UI/FocusRing.h"
#include "UI/KeyboardGroup.h"
#include "UI/LanguageSource.h"
#include "UI/PaintedRowList.h"
#include "UI/VellomarkConfirmationDialog.h"
#include "UI/VellomarkModalTextEditor.h"
#include "support/KeyboardWalk.h"
#include "support/MemoryLogSink.h"
#include "support/RenderOutput.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// Tags the failure traces and the names of the rendered images, which keeps the two languages'
// pictures apart: capture-paste-text-focus-en beside capture-paste-text-focus-zh. A value other
// than English counts as zh.
std::string lang(AppLanguage language)
{
    return language == AppLanguage::English ? "en" : "zh";
}

// Failure text for the focus checks: the class of the focused widget and its accessible name in
// quotes. It copes with no focus at all and with a widget that has no accessible interface, so it
// can be streamed from a check that failed for just those reasons.
QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return QStringLiteral("nothing");
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus);
    // Both values go in through one arg call, which fills the two places in a single pass. With
    // two chained calls, a "%2" inside the first value would be taken for a place to fill.
    return QStringLiteral("%1 \"%2\"")
        .arg(QLatin1String(focus->metaObject()->className()),
             iface != nullptr ? iface->text(QAccessible::Name) : QString());
}

// Where the keyboard came back to after a sheet closed: `opener`, with its ring.
void expectFocusBackOn(QWidget* opener)
{
    EXPECT_EQ(QApplication::focusWidget(), opener) << focusName().toStdString();
    EXPECT_TRUE(ui::showsFocusRing(opener));
}

// One path per line, for the message when more or fewer elements than one claim the focus: it
// shows which of them did.
std::string paths(const QList<test::AccessibleFound>& found)
{
    QStringList lines;
    for (const test::AccessibleFound& each : found) {
        lines << each.path;
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The keyboard-only user's window: tasks in every list of the History page, and the texts
// that came from the user (task titles, friends' names and messages) known to the audit.
class ScreenReaderTest : public MainWindowKeyboardTest {
protected:
    void SetUp() override
    {
        MainWindowKeyboardTest::SetUp();
        // A fatal assertion in the base SetUp ends that function alone, not this one. Without the
        // check the lines below would go on to use an app that may not have been set up.
        if (HasFatalFailure()) {
            return;
        }
        TaskStore& store = app->environment().taskStore();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        TodoTaskList tasks;
        for (const char* title : {"Buy milk", "Call Ann", "File taxes", "Water plants", "Book flights"}) {
            TodoTask task;
            // The id is made here and stays in the local list, which is how the calls below name
            // the task to delete or complete.
            task.id = QUuid::createUuid();
            task.title = QString::fromLatin1(title);
            task.createdAt = now.addSecs(-3600);
            task.updatedAt = task.createdAt;
            tasks << task;
        }
        store.addTasks(tasks);
        // The index decides the list: tasks 0 to 2 are deleted, task 3 is done and task 4, Book
        // flights, stays open. With three deleted rows the History test can restore the middle one
        // and still have a row after it to check; the open one gives the Today page a row to
        // focus.
        store.softDelete(tasks[0].id);
        store.softDelete(tasks[1].id);
        store.softDelete(tasks[2].id);
        store.complete(tasks[3].id);
        settle();
    }

    // Read afresh for each audit, so tasks that a test has added or changed since SetUp are
    // covered. Titles are data and keep their wording when the language changes, which is why the
    // audit has to be told about them.
    test::AuditOptions auditOptions(AppLanguage language) const
    {
        test::AuditOptions options;
        options.language = language;
        for (const TodoTask& task : app->environment().taskStore().tasks()) {
            options.outsideTexts << task.title;
        }
        options.outsideTexts << QStringLiteral("Bring the lease") << QStringLiteral("Call the bank")
                             << QStringLiteral("alice") << QStringLiteral("bob") << QStringLiteral("Alice")
                             << QStringLiteral("Bob") << pasted;
        return options;
    }
    // An empty string means the audit found nothing. Callers compare with "" rather than test a
    // flag, so a failure prints the list of problems.
    std::string problems(AppLanguage language) const
    {
        return test::describeProblems(test::auditAccessibleTree(&window(), auditOptions(language)))
            .toStdString();
    }
    // Call this before opening a surface or looking up a control by its text. A failed update is
    // fatal in this helper alone: the calling test is marked as failed but runs on.
    void useLanguage(AppLanguage language)
    {
        // As the language picker does: the settings change, and the interface follows them.
        ASSERT_TRUE(app->environment().settingsStore().updateLanguage(language));
        settle();
    }

    // Selects the section first and then asks for the page, so callers check the result for null
    // before they use it.
    CapturePipelineView* capturePage()
    {
        root().select(RootView::Section::capture);
        settle();
        return root().capturePage();
    }
    // Presses a control as the keyboard does: the focus on it, with its ring, and Space.
    static void press(QWidget* control)
    {
        // The Tab reason makes this look like focus that came from the keyboard, and the mark
        // after it does the same for the ring. The checks after a sheet closes expect the ring on
        // this control again. Space is sent last, once the control has the focus.
        control->setFocus(Qt::TabFocusReason);
        ui::markKeyboardFocusChange(control);
        QTest::keyClick(control, Qt::Key_Space);
        settle();
    }
    // Tab until `control` has the focus.
    bool tabUntil(QWidget* control)
    {
        // The focus is compared before a key is sent, so a control that already has it takes no
        // Tab at all. The limit of 60 steps ends the walk when the control is not in the Tab
        // order; the last comparison then returns false. Each Tab goes to whatever has the focus
        // at that moment, as typing would.
        for (int i = 0; i < 60 && QApplication::focusWidget() != control; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
        }
        return QApplication::focusWidget() == control;
    }
    // From the capture page through Paste Text and its review to the confirmation, by keys.
    TaskConfirmationView* openConfirmationFromPasteText(CapturePipelineView& page)
    {
        press(page.pasteTextButton());
        // The sheet's card is looked at only if the sheet is there, and the cast gives null for a
        // card of another type, so one null check covers both cases.
        auto* sheet = page.manualTextSheet() != nullptr
                          ? qobject_cast<ManualTextCaptureSheet*>(page.manualTextSheet()->card())
                          : nullptr;
        if (sheet == nullptr) {
            // ADD_FAILURE with a return, because the ASSERT macros return without a value and
            // cannot be used in a function that returns a pointer. The message names the step that
            // stopped the journey; the caller's own null check then ends the test.
            ADD_FAILURE() << "Paste Text did not open";
            return nullptr;
        }
        QGuiApplication::clipboard()->setText(pasted);
        // Sent to the focused widget, not to the field by name: the paste works only if the sheet
        // opened with its field ready for typing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        settle();
        if (!tabUntil(sheet->reviewButton())) {
            ADD_FAILURE() << "Tab never reached Review Text";
            return nullptr;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        auto* review = page.reviewSheet() != nullptr
                           ? qobject_cast<OCRReviewSheet*>(page.reviewSheet()->card())
                           : nullptr;
        if (review == nullptr) {
            ADD_FAILURE() << "the review did not open";
            return nullptr;
        }
        if (!tabUntil(review->useTextButton())) {
            ADD_FAILURE() << "Tab never reached Review Text as Task";
            return nullptr;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        // The confirmation may come later than the settle above, so it is waited for. The result
        // of the wait is not used, since the next line looks at the sheet again and returns null
        // if it never came.
        test::waitUntil([&page] { return page.confirmationSheet() != nullptr; });
        return page.confirmationSheet() != nullptr
                   ? qobject_cast<TaskConfirmationView*>(page.confirmationSheet()->card())
                   : nullptr;
    }
    // The question that is open now, or null. A dialog can still be a child of the window while
    // its sheet is missing or closed, so finding one is not enough; tests also poll this to learn
    // that a question has gone.
    VellomarkConfirmationDialog* openQuestion() const
    {
        const QList<VellomarkConfirmationDialog*> questions =
            window().findChildren<VellomarkConfirmationDialog*>();
        for (VellomarkConfirmationDialog* question : questions) {
            if (question->sheet() != nullptr && question->sheet()->isOpen()) {
                return question;
            }
        }
        return nullptr;
    }

    // The settings' button that asks whether to clear the local data, on its pane.
    QAbstractButton* clearDataButton(AppLanguage language)
    {
        // Leaves the settings on the pane that holds the button, so the caller can press it
        // straight away. Null means that no settings view was found or that no pane showed the
        // button.
        root().select(RootView::Section::settings);
        settle();
        auto* settings = qobject_cast<SettingsView*>(root().currentPage());
        // The settings view may be the page itself or sit inside it; both are accepted.
        settings = settings != nullptr ? settings : root().currentPage()->findChild<SettingsView*>();
        if (settings == nullptr) {
            return nullptr;
        }
        // The button is known by its text, so `language` must be the one the window is showing.
        // Asking for the English text while the window is in Chinese would find nothing.
        const QString name = AppCopy{language}.pick("Clear all local data...", "清除所有本地数据...");
        for (const SettingsPane pane : kAllSettingsPanes) {
            settings->setSelectedSection(pane);
            settle();
            for (QAbstractButton* button : settings->findChildren<QAbstractButton*>()) {
                // Buttons of panes that are not showing can be among the children too, hence the
                // test for visibility besides the text.
                if (button->isVisible() && button->text() == name) {
                    return button;
                }
            }
        }
        return nullptr;
    }

    // Holds a tab on purpose. A pasted tab has to stay in the text while the Tab key must not add
    // one, and comparing the field with this string checks both.
    const QString pasted = QStringLiteral("Buy milk tomorrow\tand call Ann");
};

// Paste Text opens on its field, named, so that Ctrl+V pastes at once; Tab and Ctrl+Tab leave
// the field without typing a tab, Shift+Tab comes back; Escape closes the sheet and the focus
// goes back to Paste Text.
TEST_F(ScreenReaderTest, PasteTextTakesAPasteAtOnceAndTabLeavesIt)
{
    for (const AppLanguage language : kAllAppLanguages) {
        SCOPED_TRACE(lang(language));
        useLanguage(language);
        CapturePipelineView* page = capturePage();
        ASSERT_NE(page, nullptr);
        press(page->pasteTextButton());
        ASSERT_NE(page->manualTextSheet(), nullptr);
        auto* sheet = qobject_cast<ManualTextCaptureSheet*>(page->manualTextSheet()->card());
        ASSERT_NE(sheet, nullptr);
        QPlainTextEdit* field = sheet->editor()->textArea();
        EXPECT_EQ(QApplication::focusWidget(), field) << focusName().toStdString();
        EXPECT_TRUE(ui::showsFocusRing(field));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name),
                  AppCopy{language}.pick("Text to review", "待检查的文本"));
        // The field has the focus; its sheet, viewport and page must not claim it as well.
        EXPECT_EQ(test::focusedAccessibles(&window()).size(), 1);
        test::writeRenderIfRequested(
            test::renderWidget(window()),
            QStringLiteral("capture-paste-text-focus-%1").arg(QString::fromStdString(lang(language))));

        // The page keeps the text of an earlier round: the paste replaces it.
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        settle();
        EXPECT_EQ(field->toPlainText(), pasted) << "the paste keeps its own tab";
        // A plain text edit types a tab on the Tab key unless told otherwise, so both ways out are
        // tried. Each round puts the focus back in the field first, checks that the key moved it
        // to another control of the same sheet with the text unchanged, and returns with
        // Shift+Tab.
        for (const QKeyCombination leave :
             {QKeyCombination(Qt::Key_Tab), QKeyCombination(Qt::ControlModifier, Qt::Key_Tab)}) {
            field->setFocus(Qt::TabFocusReason);
            QTest::keyClick(field, leave.key(), leave.keyboardModifiers());
            settle();
            EXPECT_NE(QApplication::focusWidget(), field) << focusName().toStdString();
            EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget())) << focusName().toStdString();
            EXPECT_EQ(field->toPlainText(), pasted) << "Tab typed into the field";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            settle();
            EXPECT_EQ(QApplication::focusWidget(), field) << focusName().toStdString();
        }
        EXPECT_EQ(problems(language), "");

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        // The page can let go of the sheet a little after the key has been handled, so its going
        // is waited for before the focus is checked.
        EXPECT_TRUE(test::waitUntil([page] { return page->manualTextSheet() == nullptr; }));
        expectFocusBackOn(page->pasteTextButton());
    }
}

// The confirmation reached from Paste Text opens on one of its controls; the first Escape asks
// the named discard question with the way back focused; Discard closes both and gives the
// focus back to Paste Text, where the user started.
TEST_F(ScreenReaderTest, TheConfirmationFromPasteTextHasTheFocusEscapeAsksAndDiscardReturnsTheFocus)
{
    for (const AppLanguage language : kAllAppLanguages) {
        SCOPED_TRACE(lang(language));
        useLanguage(language);
        const AppCopy copy{language};
        CapturePipelineView* page = capturePage();
        ASSERT_NE(page, nullptr);
        TaskConfirmationView* confirmation = openConfirmationFromPasteText(*page);
        ASSERT_NE(confirmation, nullptr);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(confirmation->isAncestorOf(focus)) << focusName().toStdString();
        // Scroll areas take the focus by default in Qt, and one that did so here would give the
        // user nothing to operate. The focus has to be on a control inside it.
        EXPECT_EQ(qobject_cast<QScrollArea*>(focus), nullptr) << focusName().toStdString();
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name).isEmpty())
            << focusName().toStdString();
        EXPECT_TRUE(ui::showsFocusRing(focus)) << focusName().toStdString();
        EXPECT_EQ(test::focusedAccessibles(&window()).size(), 1);
        EXPECT_EQ(problems(language), "");
        test::writeRenderIfRequested(test::renderWidget(window()),
                                     QStringLiteral("confirmation-from-paste-text-focus-%1")
                                         .arg(QString::fromStdString(lang(language))));

        QTest::keyClick(focus, Qt::Key_Escape);
        settle();
        VellomarkConfirmationDialog* question = openQuestion();
        ASSERT_NE(question, nullptr) << "the first Escape asked nothing";
        // With the way back focused, a Space pressed without reading keeps the recognized tasks.
        EXPECT_EQ(QApplication::focusWidget(), question->cancelButton()) << focusName().toStdString();
        const QList<test::AccessibleFound> dialogs = test::findAccessible(&window(), QAccessible::Dialog);
        // Fatal, because the next check takes the first entry of the list. One entry also means
        // that the confirmation underneath is not reported as a second dialog.
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs.first().iface->text(QAccessible::Name),
                  copy.pick("Discard recognized tasks?", "丢弃识别到的任务？"));
        EXPECT_EQ(problems(language), "");
        test::writeRenderIfRequested(test::renderWidget(window()),
                                     QStringLiteral("confirmation-discard-question-focus-%1")
                                         .arg(QString::fromStdString(lang(language))));

        // Discarding takes a deliberate walk with Tab from the cancel button, followed by Space.
        ASSERT_TRUE(tabUntil(question->destructiveButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_TRUE(test::waitUntil([page] { return page->confirmationSheet() == nullptr; }));
        expectFocusBackOn(page->pasteTextButton());
    }
}

// The first Tab stop after the sidebar on the History page is a row's control, not the page
// that scrolls; Restore leaves the keyboard on the row that takes the restored one's place,
// and on the other list when its own empties.
TEST_F(ScreenReaderTest, HistoryStartsOnARowAndRestoreKeepsTheFocusInTheList)
{
    for (const AppLanguage language : kAllAppLanguages) {
        SCOPED_TRACE(lang(language));
        useLanguage(language);
        root().select(RootView::Section::history);
        settle();
        auto* history = qobject_cast<HistoryView*>(root().currentPage());
        ASSERT_NE(history, nullptr);
        ui::KeyboardGroup& sidebar = *root().sidebar()->keyboardGroup();
        // The sidebar is one stop in the Tab order, so starting on that stop a single Tab is
        // enough to leave it and show what comes first on the page.
        sidebar.tabStop()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sidebar.tabStop(), Qt::Key_Tab);
        settle();
        ui::PaintedRowList* done = history->doneSection()->list();
        ui::PaintedRowList* deleted = history->deletedSection()->list();
        EXPECT_EQ(QApplication::focusWidget(), done) << focusName().toStdString();

        const int deletedCount = static_cast<int>(history->deletedSection()->rows().size());
        // The steps below use row 1, so at least two rows are needed.
        ASSERT_GE(deletedCount, 2);
        ASSERT_TRUE(tabUntil(deleted)) << focusName().toStdString();
        QTest::keyClick(deleted, Qt::Key_Down);
        const QUuid second = history->deletedSection()->rows()[1].task.id;
        // Left null when there are just two deleted rows, since nothing then follows the restored
        // one; the check on the id is skipped in that case.
        const QUuid third = deletedCount > 2 ? history->deletedSection()->rows()[2].task.id : QUuid();
        QTest::keyClick(deleted, Qt::Key_Return);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), deleted) << focusName().toStdString();
        // Row 1 was restored, so one row fewer is left. With three rows the result is min(1, 1) =
        // 1, where the former third row now stands; with two it is min(1, 0) = 0, the last row
        // that remains.
        EXPECT_EQ(deleted->currentRow(), std::min(1, deletedCount - 2));
        if (!third.isNull()) {
            EXPECT_EQ(history->deletedSection()->rows()[deleted->currentRow()].task.id, third);
        }
        EXPECT_TRUE(ui::showsFocusRing(deleted));
        EXPECT_EQ(test::focusedAccessibles(&window()).size(), 1);
        // Restoring every deleted task empties the list: the keyboard goes to the done list.
        while (!history->deletedSection()->rows().isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            settle();
            // Stops as soon as the focus leaves the list, so that no further Return lands on
            // another control. If rows are still left at that point, the check after the loop
            // fails.
            if (QApplication::focusWidget() != deleted) {
                break;
            }
        }
        EXPECT_TRUE(history->deletedSection()->rows().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), done) << focusName().toStdString();
        EXPECT_NE(second, QUuid());
        // Put the tasks back for the other language.
        const TodoTaskList tasks = app->environment().taskStore().tasks();
        for (const TodoTask& task : tasks) {
            // Restored tasks are active again, and so is Book flights, which was never deleted. It
            // is left out by title; otherwise the next round would begin with four deleted rows
            // and no open task.
            if (task.isActive() && task.title != QStringLiteral("Book flights")) {
                app->environment().taskStore().softDelete(task.id);
            }
        }
        settle();
    }
}

// Exactly one element says it has the focus: a row's check box, not its list and the list's
// viewport as well; a closed pop-up's item gives up the focus with the pop-up.
TEST_F(ScreenReaderTest, OneFocusedElementAtATime)
{
    root().select(RootView::Section::today);
    settle();
    auto* today = qobject_cast<TodayListView*>(root().currentPage());
    ASSERT_NE(today, nullptr);
    ui::PaintedRowList* rows = nullptr;
    for (ui::PaintedRowList* list : today->findChildren<ui::PaintedRowList*>()) {
        // Empty lists are passed over, since the check needs a row that can take the focus. When
        // several qualify, the last one found is used.
        if (list->isVisible() && list->rowCount() > 0) {
            rows = list;
        }
    }
    ASSERT_NE(rows, nullptr);
    rows->setFocus(Qt::TabFocusReason);
    settle();
    QList<test::AccessibleFound> focused = test::focusedAccessibles(&window());
    ASSERT_EQ(focused.size(), 1) << paths(focused);
    // A part of a painted row has an accessible interface but no QObject behind it, whereas the
    // list widget has one. A null object therefore shows that the focus is reported on the part
    // and not on the list.
    EXPECT_EQ(focused.first().iface->object(), nullptr) << "the list, not its row's part";

    // A pop-up opened and closed from the keyboard.
    QComboBox* popup = nullptr;
    for (QComboBox* each : window().findChildren<QComboBox*>()) {
        // More than one entry, so that there is a real choice to open. The page on show is
        // searched first, and the settings are tried if it has no such box.
        if (each->isVisible() && each->count() > 1) {
            popup = each;
            break;
        }
    }
    if (popup == nullptr) {
        root().select(RootView::Section::settings);
        settle();
        for (QComboBox* each : window().findChildren<QComboBox*>()) {
            if (each->isVisible() && each->count() > 1) {
                popup = each;
                break;
            }
        }
    }
    ASSERT_NE(popup, nullptr);
    popup->setFocus(Qt::TabFocusReason);
    popup->showPopup();
    settle();
    // An open pop-up is a window of its own, so Escape is sent to its view and not to the combo
    // box.
    QTest::keyClick(popup->view(), Qt::Key_Escape);
    settle();
    ASSERT_FALSE(popup->view()->isVisible());
    focused = test::focusedAccessibles(&window());
    ASSERT_EQ(focused.size(), 1) << paths(focused);
    // The box itself must be the focused element again, not the item that was current in the
    // closed list.
    EXPECT_EQ(focused.first().iface->object(), popup);
}

// Each sheet of the window closes with Escape and gives the focus back to the control that
// opened it, with its ring.
TEST_F(ScreenReaderTest, EverySheetClosesWithEscapeAndGivesTheFocusBack)
{
    for (const AppLanguage language : kAllAppLanguages) {
        SCOPED_TRACE(lang(language));
        useLanguage(language);
        CapturePipelineView* page = capturePage();
        ASSERT_NE(page, nullptr);
        // Paste Text, and the review it leads to.
        press(page->pasteTextButton());
        ASSERT_NE(page->manualTextSheet(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(test::waitUntil([page] { return page->manualTextSheet() == nullptr; }));
        // The same button is pressed again below, so this also shows that the page is ready for a
        // second opening.
        EXPECT_EQ(QApplication::focusWidget(), page->pasteTextButton()) << focusName().toStdString();

        press(page->pasteTextButton());
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        settle();
        auto* sheet = qobject_cast<ManualTextCaptureSheet*>(page->manualTextSheet()->card());
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(tabUntil(sheet->reviewButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        ASSERT_NE(page->reviewSheet(), nullptr);
        // The text sheet has given way to the review by now, and the focus must have moved along
        // with it, or the Escape that follows would go to the wrong place.
        EXPECT_TRUE(page->reviewSheet()->isAncestorOf(QApplication::focusWidget()))
            << focusName().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(test::waitUntil([page] { return page->reviewSheet() == nullptr; }));
        // The review was opened by a button inside the text sheet, which is gone. The focus
        // therefore goes back one step further, to the control on the page that started it all.
        EXPECT_EQ(QApplication::focusWidget(), page->pasteTextButton()) << focusName().toStdString();

        // The clear-data question of the settings.
        QAbstractButton* clear = clearDataButton(language);
        ASSERT_NE(clear, nullptr);
        press(clear);
        VellomarkConfirmationDialog* question = openQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), question->cancelButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        // There is no pointer on the page to watch for this question, so the search is repeated
        // until it finds no open one.
        EXPECT_TRUE(test::waitUntil([this] { return openQuestion() == nullptr; }));
        expectFocusBackOn(clear);
    }
}

// The sidebar comes before the page in the Tab order: from the window's start Tab reaches
// the sidebar, and the Tab after the sidebar reaches the page.
TEST_F(ScreenReaderTest, TheSidebarComesBeforeThePageInTheTabOrder)
{
    // The page changes with each section while the sidebar stays, so the order is checked anew for
    // each of the five.
    for (const RootView::Section section :
         {RootView::Section::today, RootView::Section::history, RootView::Section::settings,
          RootView::Section::friendReminders, RootView::Section::capture}) {
        SCOPED_TRACE(toRaw(section).toStdString());
        root().select(section);
        settle();
        // The focus left by the previous round is dropped, so the Tab sent to the window does not
        // carry on from there.
        if (QWidget* focus = QApplication::focusWidget()) {
            focus->clearFocus();
        }
        QTest::keyClick(&window(), Qt::Key_Tab);
        settle();
        EXPECT_TRUE(root().sidebar()->isAncestorOf(QApplication::focusWidget())) << focusName().toStdString();
        // Put on the group's own stop, whichever item that is, so that exactly one Tab separates
        // the sidebar from the page.
        root().sidebar()->keyboardGroup()->tabStop()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        EXPECT_TRUE(root().currentPage()->isAncestorOf(QApplication::focusWidget()))
            << focusName().toStdString();
    }
}

// The audit of the whole window with one surface open, in both languages. Each surface is
// opened as the user opens it and closed again; `open` returns false when it could not.
class SurfaceAuditTest : public ScreenReaderTest {
protected:
    // The language is set before `open` runs, so the surface is built and searched in that
    // language. `open` may audit steps on the way, since the audit here sees just the state it
    // leaves behind. A false result ends the whole run, with no `close` and no further language.
    void auditEachLanguage(const std::function<bool(AppLanguage)>& open,
                           const std::function<void()>& close = {})
    {
        for (const AppLanguage language : kAllAppLanguages) {
            SCOPED_TRACE(lang(language));
            useLanguage(language);
            ASSERT_TRUE(open(language));
            settle();
            EXPECT_EQ(problems(language), "");
            // An empty function counts as false. Plain pages pass none, since selecting a section
            // again in the next round is all they need.
            if (close) {
                close();
                settle();
            }
        }
    }
    bool showSection(RootView::Section section)
    {
        root().select(section);
        settle();
        // Reports what the window shows afterwards, not that the request was made, so a refused
        // change fails the test.
        return root().section() == section;
    }
    // Dismisses what is open without going through buttons or questions, whichever sheet it is. It
    // then waits until no presenter is left under the window, so that the next round's searches do
    // not meet sheets from this one.
    void closeSheets()
    {
        for (ui::SheetPresenter* sheet : window().findChildren<ui::SheetPresenter*>()) {
            if (sheet->isOpen()) {
                sheet->dismiss();
            }
        }
        settle();
        test::waitUntil([this] { return window().findChildren<ui::SheetPresenter*>().isEmpty(); });
    }
    SettingsView* settingsView()
    {
        // Null when the section could not be shown, and also when it holds no settings view;
        // callers treat both as a surface that did not open.
        if (!showSection(RootView::Section::settings)) {
            return nullptr;
        }
        auto* settings = qobject_cast<SettingsView*>(root().currentPage());
        return settings != nullptr ? settings : root().currentPage()->findChild<SettingsView*>();
    }
};

TEST_F(SurfaceAuditTest, HistoryPage)
{
    auditEachLanguage([this](AppLanguage) { return showSection(RootView::Section::history); });
}

// The Diagnostics page: its values are read as text, each after its title.
TEST_F(SurfaceAuditTest, DiagnosticsPage)
{
    // The title is looked for as static text in the current language before the audit runs. The
    // check does not stop the test, so a missing title and the audit's own problems are reported
    // together.
    auditEachLanguage([this](AppLanguage language) {
        if (!showSection(RootView::Section::diagnostics)) {
            return false;
        }
        const QString title = AppCopy{language}.pick("Open tasks", "未完成任务");
        EXPECT_FALSE(test::findAccessible(&window(), QAccessible::StaticText, title).isEmpty())
            << "the diagnostics titles are not read";
        return true;
    });
}

TEST_F(SurfaceAuditTest, CapturePage)
{
    auditEachLanguage([this](AppLanguage) { return showSection(RootView::Section::capture); });
}

TEST_F(SurfaceAuditTest, PasteTextAndItsReview)
{
    auditEachLanguage(
        [this](AppLanguage language) {
            CapturePipelineView* page = capturePage();
            if (page == nullptr) {
                return false;
            }
            // Opened by a direct call: the keyboard route has its own tests, and here the state on
            // the screen is what counts.
            page->presentManualText();
            settle();
            // Audited now because the review replaces this sheet before the common audit runs. The
            // label tells the two apart in a failure.
            EXPECT_EQ(problems(language), "") << "Paste Text";
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            settle();
            auto* sheet = qobject_cast<ManualTextCaptureSheet*>(page->manualTextSheet()->card());
            sheet->reviewButton()->click();
            settle();
            return page->reviewSheet() != nullptr;
        },
        [this] { closeSheets(); });
}

TEST_F(SurfaceAuditTest, ConfirmationAndTheDiscardQuestion)
{
    auditEachLanguage(
        [this](AppLanguage language) {
            CapturePipelineView* page = capturePage();
            // A missing page and a journey that broke off both end as null, and the check below
            // turns either into false.
            TaskConfirmationView* confirmation =
                page != nullptr ? openConfirmationFromPasteText(*page) : nullptr;
            if (confirmation == nullptr) {
                return false;
            }
            EXPECT_EQ(problems(language), "") << "the confirmation";
            // Two audits per language: the confirmation alone above, then, by the common audit,
            // the question that this call puts over it.
            confirmation->requestDiscardConfirmation();
            settle();
            return openQuestion() != nullptr;
        },
        [this] { closeSheets(); });
}

TEST_F(SurfaceAuditTest, ClearDataQuestion)
{
    auditEachLanguage(
        [this](AppLanguage language) {
            QAbstractButton* clear = clearDataButton(language);
            if (clear == nullptr) {
                return false;
            }
            clear->click();
            settle();
            const QList<test::AccessibleFound> dialogs = test::findAccessible(&window(), QAccessible::Dialog);
            // Not fatal, since this function returns a bool and ASSERT could not leave it. The
            // list is therefore tested again before its first entry is read.
            EXPECT_EQ(dialogs.size(), 1);
            if (!dialogs.isEmpty()) {
                EXPECT_EQ(dialogs.first().iface->text(QAccessible::Name),
                          AppCopy{language}.pick("Clear all local tasks?", "清空所有本地任务？"));
                // A question about lost data needs more than its title: the explanation has to be
                // read out as well.
                EXPECT_FALSE(dialogs.first().iface->text(QAccessible::Description).isEmpty());
            }
            return openQuestion() != nullptr;
        },
        [this] { closeSheets(); });
}

TEST_F(SurfaceAuditTest, CalendarQuestion)
{
    auditEachLanguage(
        [this](AppLanguage) {
            // The dialog belongs to the window, not to a page; Today is selected to give both
            // rounds the same background.
            showSection(RootView::Section::today);
            // The answer is ignored because none is given: the dialog is audited and then
            // dismissed with the other sheets.
            return CalendarAccessDialog::present(&window(),
                                                 {CalendarEntityType::Event, CalendarEntityType::Reminder},
                                                 [](CalendarAccessDialog::AccessAnswer) {}) != nullptr;
        },
        [this] { closeSheets(); });
}

TEST_F(SurfaceAuditTest, TodayPage)
{
    auditEachLanguage([this](AppLanguage) { return showSection(RootView::Section::today); });
}

TEST_F(SurfaceAuditTest, TaskEditorSheet)
{
    auditEachLanguage(
        [this](AppLanguage) {
            pressNewTask();
            settle();
            // Any sheet on the window counts as opened, so this relies on the previous round
            // having closed its own.
            return !windowSheets().isEmpty();
        },
        [this] { closeSheets(); });
}

TEST_F(SurfaceAuditTest, SettingsPanes)
{
    auditEachLanguage([this](AppLanguage language) {
        SettingsView* settings = settingsView();
        if (settings == nullptr) {
            return false;
        }
        for (const SettingsPane pane : kAllSettingsPanes) {
            settings->setSelectedSection(pane);
            settle();
            // Each pane is audited inside the loop, with its name in the message, because the
            // common audit sees just the last one.
            EXPECT_EQ(problems(language), "") << toRaw(pane).toStdString();
        }
        return true;
    });
}

TEST_F(SurfaceAuditTest, FriendPage)
{
    auditEachLanguage([this](AppLanguage) { return friendContent() != nullptr; });
}

TEST_F(SurfaceAuditTest, Guide)
{
    auditEachLanguage(
        [this](AppLanguage) {
            // The guide is asked for through the default notification hub, not from a control, and
            // the window is expected to answer by showing its sheet.
            NotificationHub::defaultHub().post(NotificationName::showOnboardingGuide);
            settle();
            return root().onboardingSheet() != nullptr;
        },
        [this] { closeSheets(); });
}

} // namespace
} // namespace vellomark
