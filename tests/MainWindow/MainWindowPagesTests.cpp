/*
 * Runs the history and diagnostics pages as live widgets over a small TaskStore, a FakeClock and a
 * LanguageSource. Tests act through row clicks, keys, button presses, clock steps or language
 * changes, then read back the rows, the subtitle, the accessible names, the clipboard text and the
 * log. The pages get no explicit refresh call, so each check also covers the path from a changed
 * store, clock or language to the screen. Within a test the steps build on each other, since they
 * change the same store.
 */
#include "Core/LocalSettingsStore.h"
#include "Core/OutsideText.h"
#include "Core/TaskStore.h"
#include "MainWindow/DiagnosticsView.h"
#include "MainWindow/HistoryEmptyRow.h"
#include "MainWindow/HistorySection.h"
#include "MainWindow/HistoryTaskRow.h"
#include "MainWindow/HistoryView.h"
#include "MainWindow/PageTitle.h"
#include "MainWindowTestSupport.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/PaintedRowList.h"
#include "UI/TextLabel.h"
#include "support/AccessibilityAudit.h"
#include "support/FakeClock.h"
#include "support/KeyboardWalk.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::historyTask;

// Reads the stored titles in row order, not the painted ones, which may carry isolation marks.
QStringList titles(const HistorySection& section)
{
    QStringList result;
    for (const HistorySection::Row& row : section.rows()) {
        result.append(row.task.title);
    }
    return result;
}

class HistoryViewTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so `now` must stay above `clock` and
    // `tasks`, which both read it.
    QDateTime now = test::mainWindowReferenceTime();
    test::FakeClock clock{now};
    // One open, two done and one deleted task. The older done task is listed first, so a correct
    // newest-first order has to come from sorting.
    TaskStore tasks{
        TodoTaskList{historyTask("open"),
                     historyTask("done earlier",
                                 [this](TodoTask& t) {
                                     t.status = TodoTaskStatus::Done;
                                     t.updatedAt = now.addSecs(-7200);
                                 }),
                     historyTask("done lately",
                                 [this](TodoTask& t) {
                                     t.status = TodoTaskStatus::Done;
                                     t.updatedAt = now.addSecs(-120);
                                 }),
                     historyTask("deleted open", [this](TodoTask& t) { t.deletedAt = now.addSecs(-60); })},
        nullptr,
        {},
        clock};
    // A source of its own, apart from the shared one. Tests that never set it expect English
    // texts.
    ui::LanguageSource language;
};

TEST(HistoryTaskRowTest, TitlesFromOutsideAreShownIsolatedAndStoredAsWritten)
{
    // A calendar's SUMMARY with a right-to-left override, and one whose override is never
    // closed: neither may turn the rest of the row around.
    const QFont font = ui::systemFont(15, ui::FontWeight::semibold);
    // Three shapes of input: an override that is closed again, one left open, and an isolate left
    // open.
    for (const QString& written : {QStringLiteral("Pay \u202Eecnarusni\u202C today"),
                                   QStringLiteral("\u202Egnp.exe review"), QStringLiteral("\u2067Lunch")}) {
        // The width of 2000 leaves room for these short titles, so the result can be compared as a
        // whole, with nothing elided.
        const QString shown = HistoryTaskRow::shownTitle(written, font, 2000);
        EXPECT_EQ(shown, isolatedText(written));
        // U+2068 opens an isolate that takes its direction from its content, and U+2069 closes it,
        // so the title cannot affect the text beside it.
        EXPECT_TRUE(shown.startsWith(QChar(0x2068)) && shown.endsWith(QChar(0x2069))) << shown.toStdString();
        // The override is removed, not merely enclosed.
        EXPECT_FALSE(shown.contains(QChar(0x202E)));
    }
    // A plain title comes back without added marks.
    EXPECT_EQ(HistoryTaskRow::shownTitle(QStringLiteral("Plan the week"), font, 2000),
              QStringLiteral("Plan the week"));
}

TEST_F(HistoryViewTest, ListsDoneAndDeletedWithTheirActions)
{
    HistoryView view(tasks, clock, language);
    view.resize(900, 700);
    view.show();
    // 120 seconds ago sorts before 7200 seconds ago.
    EXPECT_EQ(titles(*view.doneSection()), (QStringList{"done lately", "done earlier"}));
    EXPECT_EQ(titles(*view.deletedSection()), (QStringList{"deleted open"}));
    // The deleted task is in neither number, although its status is still open.
    EXPECT_EQ(view.pageTitle()->subtitleView()->text(), QStringLiteral("1 open, 2 done"));
    // 120 seconds are 2 minutes. A deleted row carries the action word here instead of a time.
    EXPECT_EQ(view.doneSection()->rows()[0].accessory, QStringLiteral("2 minutes ago"));
    EXPECT_EQ(view.deletedSection()->rows()[0].accessory, QStringLiteral("Restore"));

    // Delete on a done row moves it to the top of Deleted.
    const int width = view.doneSection()->list()->viewport()->width();
    // The point comes from the row's own geometry at the current list width, so it stays inside
    // the button if the layout changes.
    const QPoint onDelete = HistoryTaskRow::deleteButtonRect(QSize(width, HistoryTaskRow::kHeight)).center();
    // Row 1 is "done earlier". It lands above "deleted open" because it is deleted at the clock's
    // present time, 60 seconds after the other.
    view.doneSection()->clickRow(1, onDelete);
    EXPECT_EQ(titles(*view.doneSection()), (QStringList{"done lately"}));
    EXPECT_EQ(titles(*view.deletedSection()), (QStringList{"done earlier", "deleted open"}));
    // A deleted row has no delete button: the whole row restores.
    view.deletedSection()->clickRow(1, onDelete);
    EXPECT_EQ(titles(*view.deletedSection()), (QStringList{"done earlier"}));
    // "deleted open" returns to the open tasks, which makes 2, and one done task is left.
    EXPECT_EQ(view.pageTitle()->subtitleView()->text(), QStringLiteral("2 open, 1 done"));
    // Restoring a task that was done brings it back under Done; undo reopens it.
    view.deletedSection()->clickRow(0, QPoint(20, 20));
    // The restored task now leads, although it was first finished long before "done lately": its
    // trip through Deleted counts as the newer change.
    EXPECT_EQ(titles(*view.doneSection()), (QStringList{"done earlier", "done lately"}));
    // A point near the left edge misses the delete button, so the click runs the row's main
    // action, undo.
    view.doneSection()->clickRow(0, QPoint(20, 20));
    EXPECT_EQ(titles(*view.doneSection()), (QStringList{"done lately"}));
    // All but "done lately" are open by now: "open", "deleted open" and "done earlier".
    EXPECT_EQ(view.pageTitle()->subtitleView()->text(), QStringLiteral("3 open, 1 done"));
    EXPECT_TRUE(view.deletedSection()->emptyRow()->isVisibleTo(&view));
}

// Every row is read with its elapsed time and offers its actions, named after the task, to
// Tab and to Space or Return, in both languages.
TEST_F(HistoryViewTest, RowActionsAreNamedAndWorkFromTheKeyboard)
{
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(lang);
        HistoryView view(tasks, clock, language);
        view.resize(900, 700);
        view.show();
        // Focus and key handling depend on an active window, so this comes before any Tab or focus
        // check.
        QApplication::setActiveWindow(&view);
        // An empty description means no problems; otherwise the failure message lists them.
        EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(&view)).toStdString(), "")
            << (lang == AppLanguage::English ? "en" : "zh");
        const QList<test::AccessibleFound> rows =
            test::findAccessible(&view, QAccessible::ListItem, QStringLiteral("done lately"));
        ASSERT_EQ(rows.size(), 1);
        // The elapsed time is the row's description and the title its name, so a screen reader
        // gets both.
        EXPECT_EQ(rows.first().iface->text(QAccessible::Description),
                  view.doneSection()->rows()[0].accessory);
    }
    // The loop ends in Chinese, while the names looked up below are English.
    language.setLanguage(AppLanguage::English);
    HistoryView view(tasks, clock, language);
    view.resize(900, 700);
    view.show();
    QApplication::setActiveWindow(&view);
    // Tab reaches the current row's parts; Down goes to the next row, Right to its delete button.
    ASSERT_TRUE(test::tabTo(&view, QStringLiteral("Undo done lately")))
        << test::describeStops(test::tabStops(&view)).toStdString();
    // Focus is inside the "done lately" row. Down moves to "done earlier", Right to its delete
    // button, and Space presses it. All three keys go to the same widget.
    QWidget* done = QApplication::focusWidget();
    QTest::keyClick(done, Qt::Key_Down);
    QTest::keyClick(done, Qt::Key_Right);
    QTest::keyClick(done, Qt::Key_Space);
    EXPECT_EQ(titles(*view.deletedSection()), (QStringList{"done earlier", "deleted open"}));
    ASSERT_TRUE(test::tabTo(&view, QStringLiteral("Restore done earlier")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(titles(*view.deletedSection()), (QStringList{"deleted open"}));
    // The restored task was done before, so it returns to Done and not to the open tasks.
    EXPECT_EQ(titles(*view.doneSection()).size(), 2);
}

TEST_F(HistoryViewTest, EmptySectionsAndChineseTexts)
{
    // A second store, so the fixture's tasks play no part here.
    TaskStore empty(TodoTaskList{}, nullptr, {}, clock);
    language.setLanguage(AppLanguage::Chinese);
    HistoryView view(empty, clock, language);
    view.show();
    // The empty row and the list replace each other: with no rows the text is visible and the list
    // is hidden, in both sections.
    for (HistorySection* section : {view.doneSection(), view.deletedSection()}) {
        EXPECT_TRUE(section->emptyRow()->isVisibleTo(&view));
        EXPECT_EQ(section->emptyRow()->text(), QString::fromUtf8("清空"));
        EXPECT_FALSE(section->list()->isVisibleTo(&view));
    }
    EXPECT_EQ(view.pageTitle()->noteView()->text(), QString::fromUtf8("（仅显示近100条）"));
    EXPECT_EQ(view.pageTitle()->subtitleView()->text(), AppCopy{AppLanguage::Chinese}.openDoneSummary(0, 0));
}

TEST_F(HistoryViewTest, ElapsedTimesStayCurrentAndDeleteHelpFollowsTheLanguage)
{
    HistoryView view(tasks, clock, language);
    view.show();
    // The row began at 120 seconds; 180 more make 300, or 5 minutes. Moving the clock must be
    // enough, as nothing else asks the view to update.
    clock.advance(std::chrono::minutes(3));
    EXPECT_EQ(view.doneSection()->rows()[0].accessory, QStringLiteral("5 minutes ago"));
    language.setLanguage(AppLanguage::Chinese);
    // The help texts belong to the rows, so a language change has to renew the rows as well as the
    // labels.
    EXPECT_EQ(view.doneSection()->rows()[0].deleteHelp, QString::fromUtf8("删除"));
    EXPECT_EQ(view.doneSection()->rows()[0].primaryHelp, QString::fromUtf8("撤销"));
}

class DiagnosticsViewTest : public test::IsolatedHomeTest {
protected:
    test::FakeClock clock{test::mainWindowReferenceTime()};
    LocalSettingsStore settings{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
    TaskStore tasks{TodoTaskList{historyTask("a"), historyTask("b")}, nullptr, {}, clock};
    ui::LanguageSource language;
    // Not passed to the view: what its PrivacyLogger writes is read back from here, so the sink
    // must exist before the first click.
    test::MemoryLogSink log;
};

TEST_F(DiagnosticsViewTest, CopiesTheReportTextAndSaysSoOnlyWhenTheClipboardTookIt)
{
    QStringList clipboard;
    // Captured by reference, so the test can turn a refusing clipboard into an accepting one
    // without a new view.
    bool accepts = false;
    DiagnosticsView view(tasks, settings, DiagnosticsReporter(clock), PrivacyLogger(), language,
                         [&](const QString& text) {
                             // The text is recorded before the answer is given, so refused
                             // attempts count in the list too.
                             clipboard.append(text);
                             return accepts;
                         });
    EXPECT_EQ(view.objectName(), QStringLiteral("diagnostics.view"));
    EXPECT_EQ(view.copyButton()->text(), QStringLiteral("Copy"));
    view.copyButton()->click();
    // A refused copy leaves no trace: no state, no new label and no log line.
    EXPECT_FALSE(view.copied());
    EXPECT_EQ(view.copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_FALSE(log.contains(QStringLiteral("event=diagnostics_copied")));

    accepts = true;
    view.copyButton()->click();
    // The button stays usable after a successful copy, and a second press copies again.
    view.copyButton()->click();
    EXPECT_TRUE(view.copied());
    EXPECT_EQ(view.copyButton()->text(), QStringLiteral("Copied"));
    // One refused attempt and two accepted ones.
    ASSERT_EQ(clipboard.size(), 3);
    EXPECT_EQ(clipboard[1], clipboard[2]);
    EXPECT_TRUE(clipboard[2].startsWith(QStringLiteral("Open tasks: 2\n")));
    // Two lines for three presses, because only accepted copies are logged.
    EXPECT_EQ(log.lines().filter(QStringLiteral("event=diagnostics_copied metadata_keys=")).size(), 2);

    // The shown report follows the store and the language.
    tasks.complete(tasks.tasks()[0].id);
    language.setLanguage(AppLanguage::Chinese);
    EXPECT_TRUE(view.report().asText().startsWith(QString::fromUtf8("未完成任务: 1\n已完成任务: 1\n")));
    // The copied state outlives both the changed report and the language switch; only its wording
    // is translated.
    EXPECT_EQ(view.copyButton()->text(), QString::fromUtf8("已复制"));
}

// The copy button says what it copies; the page passes the audit in both languages.
TEST_F(DiagnosticsViewTest, TheCopyButtonSaysWhatItCopiesInBothLanguages)
{
    DiagnosticsView view(tasks, settings, DiagnosticsReporter(clock), PrivacyLogger(), language,
                         [](const QString&) { return true; });
    view.resize(900, 700);
    view.show();
    QApplication::setActiveWindow(&view);
    // Asks for the name afresh on each call, since it changes with the copied state and the
    // language.
    const auto name = [&] {
        return QAccessible::queryAccessibleInterface(view.copyButton())->text(QAccessible::Name);
    };
    const struct {
        AppLanguage language;
        QString before;
        QString after;
    } cases[] = {
        {AppLanguage::English, QStringLiteral("Copy diagnostics report"),
         QStringLiteral("Diagnostics report copied")},
        {AppLanguage::Chinese, QString::fromUtf8("复制诊断报告"), QString::fromUtf8("诊断报告已复制")},
    };
    for (const auto& entry : cases) {
        language.setLanguage(entry.language);
        EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(&view)).toStdString(), "");
        // Copied stays true once set. The English pass makes the copy, and the Chinese pass then
        // checks that the finished state is named in the new language.
        if (view.copied()) {
            EXPECT_EQ(name(), entry.after);
            continue;
        }
        EXPECT_EQ(name(), entry.before);
        // Finds the button by its spoken name, which proves that Tab reaches it under that name.
        ASSERT_TRUE(test::tabTo(&view, entry.before));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return presses the button as a click does, after a short animation.
        EXPECT_TRUE(test::waitUntil([&] { return view.copied(); }));
        EXPECT_EQ(name(), entry.after);
    }
}

TEST_F(DiagnosticsViewTest, GeneralClipboardRoundTrip)
{
    // The real clipboard function has the same shape as the callbacks above: text in, true when
    // the clipboard took it.
    EXPECT_TRUE(DiagnosticsView::copyToClipboard(QStringLiteral("Open tasks: 0")));
}

} // namespace
} // namespace vellomark
