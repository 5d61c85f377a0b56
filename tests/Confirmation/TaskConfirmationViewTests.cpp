/*
 * Drives the task confirmation screen with simulated mouse and key events and checks what the user
 * sees, what the drafts hold and what the host is told. View tests build a SheetFixture from a
 * list of candidates, act on its view, then compare widget texts, view.state() and the counts and
 * lists recorded in f.host. Host tests put the same view into a modal sheet or a floating panel,
 * where closing and object lifetime matter as well. Inclusion, focus and draft content are
 * separate pieces of state, so many tests change one and check that the others hold. Steps within
 * a test build on each other: a click often sets up the focus that the next one relies on.
 */
#include "Confirmation/CandidateDetailInspector.h"
#include "Confirmation/CandidateFieldContainer.h"
#include "Confirmation/CandidateInspectorEmptyState.h"
#include "Confirmation/CandidateReviewListPane.h"
#include "Confirmation/ConfirmationDueSelector.h"
#include "Confirmation/ConfirmationPrioritySelector.h"
#include "Confirmation/TaskConfirmationHosts.h"
#include "ConfirmationFixtures.h"
#include "UI/FloatingPanel.h"
#include "UI/FocusRing.h"
#include "UI/PaintedRowList.h"
#include "UI/PopoverPresenter.h"
#include "UI/TabularDigits.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalShell.h"
#include "support/AccessibilityAudit.h"
#include "support/KeyboardWalk.h"
#include "support/QtPrinters.h"
#include "support/RenderOutput.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vellomark;
using namespace vellomark::test;

namespace {

// The order matters: tests address these by row index, so 0 is Send budget, 1 is Book room and 2
// is Call Bob. The titles differ so that a test can tell which draft is left after one is dropped.
QList<TaskCandidate> threeCandidates()
{
    return {candidate(QStringLiteral("Send budget"), TodoTaskPriority::High),
            candidate(QStringLiteral("Book room"), TodoTaskPriority::Medium),
            candidate(QStringLiteral("Call Bob"), TodoTaskPriority::Low)};
}

// Reads the badge by its accessible name, which carries the word and the number together, as in
// "Candidates 3", so one comparison covers both and follows the language.
QString badgeOf(const TaskConfirmationView& view)
{
    return view.shell()->badgeView()->accessibleName();
}

// Clicks either the check box or the body of a row. The two are different gestures: the box
// toggles inclusion and also focuses the row, while the body only focuses it. The fatal assertion
// leaves this helper alone, so on an invalid row the calling test carries on without the click.
void clickRow(TaskConfirmationView& view, int index, bool onCheckBox)
{
    ui::PaintedRowList* list = view.listPane()->list();
    const QRect row = list->rowRect(index);
    ASSERT_TRUE(row.isValid());
    // The check box rectangle is relative to the row, so the row's top left is added to reach
    // viewport coordinates. The other point lies 40 pixels left of the row's centre, away from the
    // check box.
    const QPoint point = onCheckBox ? row.topLeft() + CandidateReviewRow::checkBoxRect(row.width()).center()
                                    : QPoint(row.center().x() - 40, row.center().y());
    // The event goes to the viewport, not to the list, because a scroll area receives its mouse
    // input there and rowRect is used in the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
}

// Keeps order and duplicates, so comparing the result also checks the sequence of the candidates
// and that none was handed over twice.
QStringList titlesOf(const QList<TaskCandidate>& candidates)
{
    QStringList titles;
    for (const TaskCandidate& c : candidates) {
        titles << c.title;
    }
    return titles;
}

} // namespace

// Pins the starting state on which the other view tests build: all three drafts included, row 0
// focused and its title in the inspector.
TEST(TaskConfirmationViewTest, OpensWithEveryCandidateIncludedAndTheFirstInTheInspector)
{
    SheetFixture f(threeCandidates());
    TaskConfirmationView& view = *f.view;
    EXPECT_EQ(view.shell()->titleView()->text(), QStringLiteral("Confirm Tasks"));
    EXPECT_EQ(badgeOf(view), QStringLiteral("Candidates 3"));
    EXPECT_EQ(view.selectedCountLabel()->text(), QStringLiteral("Selected 3"));
    EXPECT_EQ(view.addButton()->text(), QStringLiteral("Add 3 to Today"));
    EXPECT_TRUE(view.addButton()->isEnabled());
    EXPECT_TRUE(view.notTaskButton()->isEnabled());
    EXPECT_TRUE(view.mergeButton()->isEnabled());
    EXPECT_EQ(view.emptyState(), nullptr);
    EXPECT_TRUE(view.inspector()->isVisible());
    EXPECT_EQ(view.inspector()->titleField()->text(), QStringLiteral("Send budget"));
    EXPECT_EQ(view.listPane()->list()->rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(view.listPane()->row(i).isIncluded);
        // Exactly one row may be focused, so the flag is compared for each row and not just looked
        // for on the first.
        EXPECT_EQ(view.listPane()->row(i).isFocused, i == 0);
        // The row's own index counts from one, while row(i) counts from zero.
        EXPECT_EQ(view.listPane()->row(i).index, i + 1);
    }
    // With drafts present the sheet may not be closed without asking; the empty session in the
    // next test allows it.
    EXPECT_FALSE(view.allowsInteractiveDismiss());
}

// Starts without drafts, then follows one manual task from creation to hand-over, checking at each
// step which condition still holds Add back.
TEST(TaskConfirmationViewTest, EmptySessionOffersOnlyRecognitionErrorCancelAndAManualTask)
{
    SheetFixture f({});
    TaskConfirmationView& view = *f.view;
    EXPECT_NE(view.emptyState(), nullptr);
    EXPECT_EQ(badgeOf(view), QStringLiteral("Candidates 0"));
    EXPECT_EQ(view.selectedCountLabel()->text(), QStringLiteral("Selected 0"));
    EXPECT_FALSE(view.notTaskButton()->isEnabled());
    EXPECT_FALSE(view.mergeButton()->isEnabled());
    EXPECT_FALSE(view.addButton()->isEnabled());
    EXPECT_TRUE(view.recognitionErrorButton()->isEnabled());
    EXPECT_TRUE(view.cancelButton()->isEnabled());
    EXPECT_TRUE(view.allowsInteractiveDismiss());

    // A manual task is listed, neither included nor focused; Add stays off until it has a title
    // and is included.
    QTest::mouseClick(view.createManualTaskButton(), Qt::LeftButton);
    EXPECT_EQ(view.emptyState(), nullptr);
    EXPECT_EQ(badgeOf(view), QStringLiteral("Candidates 1"));
    EXPECT_TRUE(view.emptyInspector()->isVisible());
    EXPECT_FALSE(view.addButton()->isEnabled());
    // One click on the check box does two things here: it includes the manual task and focuses it,
    // which swaps the empty inspector for the real one.
    clickRow(view, 0, true);
    EXPECT_TRUE(view.inspector()->isVisible());
    EXPECT_FALSE(view.inspector()->restoreButton()->isEnabled());
    // Included but still untitled, so Add stays off; the typed title below is the last condition
    // it needs.
    EXPECT_FALSE(view.addButton()->isEnabled());
    QTest::keyClicks(view.inspector()->titleField(), QStringLiteral("Water plants"));
    EXPECT_TRUE(view.addButton()->isEnabled());
    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    ASSERT_EQ(f.host.confirmed.size(), 1);
    EXPECT_EQ(titlesOf(f.host.confirmed[0]), QStringList{"Water plants"});
}

// Each odd candidate tests one rule of normalising: outer spaces are trimmed from a title, a blank
// title is left out, tags that differ by case or spaces become one, and a confidence above 1 is
// brought down to 1.
TEST(TaskConfirmationViewTest, AddToTodayHandsOverExactlyTheIncludedNormalisedCandidatesOnceThenDismisses)
{
    TaskCandidate tagged = candidate(QStringLiteral("  Book room  "));
    tagged.tags = {QStringLiteral("Office"), QStringLiteral("office ")};
    tagged.confidence = 1.7;
    SheetFixture f({candidate(QStringLiteral("Send budget")), candidate(QStringLiteral("   ")), tagged,
                    candidate(QStringLiteral("Call Bob"))});
    TaskConfirmationView& view = *f.view;
    // The blank candidate still takes up row 1, so Call Bob is found at index 3.
    clickRow(view, 3, true); // exclude Call Bob
    // Four drafts, three included, one of them blank: the button says two will be added.
    EXPECT_EQ(view.selectedCountLabel()->text(), QStringLiteral("Selected 2"));
    EXPECT_EQ(view.addButton()->text(), QStringLiteral("Add 2 to Today"));

    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    // The host record gains one list per confirm callback, so a size of 1 means a single
    // hand-over, however many tasks it held. The check is fatal because the next line indexes into
    // the record.
    ASSERT_EQ(f.host.confirmed.size(), 1);
    const QList<TaskCandidate>& handed = f.host.confirmed[0];
    EXPECT_EQ(titlesOf(handed), (QStringList{"Send budget", "Book room"}));
    // "Office" and "office " both become "office" once trimmed and lowered, and the second is then
    // dropped as a duplicate.
    EXPECT_EQ(handed[1].tags, QStringList{"office"});
    EXPECT_EQ(handed[1].confidence, 1.0);
    // Confirming dismisses the sheet but does not count as cancelling, so the host can tell the
    // two endings apart.
    EXPECT_EQ(f.host.dismissed, 1);
    EXPECT_EQ(f.host.cancelled, 0);

    // A second click before the host has closed the sheet hands over nothing more.
    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    EXPECT_EQ(f.host.confirmed.size(), 1);
    EXPECT_EQ(f.host.dismissed, 1);
}

// Covers both feedback codes. "not_task" removes the focused draft, while "recognition_error" only
// reports and leaves the drafts and the sheet as they are.
TEST(TaskConfirmationViewTest, FeedbackButtonsSendTheirCodesAndNotATaskDropsTheFocusedDraft)
{
    SheetFixture f(threeCandidates());
    TaskConfirmationView& view = *f.view;
    clickRow(view, 2, true); // exclude and focus the third
    // A click on the row body moves the focus to Book room, which makes it the draft to drop; Call
    // Bob remains excluded behind it.
    clickRow(view, 1, false);
    QTest::mouseClick(view.notTaskButton(), Qt::LeftButton);
    EXPECT_EQ(f.host.feedback, QStringList{"not_task"});
    ASSERT_EQ(view.state().drafts().size(), 2);
    EXPECT_EQ(view.listPane()->row(0).draft->title, QStringLiteral("Send budget"));
    EXPECT_EQ(view.listPane()->row(1).draft->title, QStringLiteral("Call Bob"));
    // Call Bob moved up from row 2 to row 1 and is still excluded, so inclusion belongs to the
    // draft and not to its position. Were it kept by row number, the excluded mark would be lost
    // or land on another task.
    EXPECT_FALSE(view.listPane()->row(1).isIncluded);
    // The focused draft is gone, so the focus has to pass to one that is left; the repeated
    // presses at the end of this test depend on that.
    EXPECT_TRUE(view.listPane()->row(0).isFocused);
    EXPECT_EQ(badgeOf(view), QStringLiteral("Candidates 2"));

    // A report shows on the button, which reports again when pressed again.
    EXPECT_EQ(view.recognitionErrorButton()->text(), QStringLiteral("Recognition Error"));
    QTest::mouseClick(view.recognitionErrorButton(), Qt::LeftButton);
    EXPECT_EQ(view.recognitionErrorButton()->text(), QStringLiteral("Reported"));
    QTest::mouseClick(view.recognitionErrorButton(), Qt::LeftButton);
    EXPECT_EQ(f.host.feedback, (QStringList{"not_task", "recognition_error", "recognition_error"}));
    // The reported state has to survive a language switch: the button shows the translated
    // "Reported" and does not fall back to its first label.
    f.languageSource.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(view.recognitionErrorButton()->text(), QStringLiteral(u"已反馈"));
    f.languageSource.setLanguage(AppLanguage::English);
    EXPECT_EQ(view.state().drafts().size(), 2);
    EXPECT_TRUE(f.host.confirmed.isEmpty());
    EXPECT_EQ(f.host.dismissed, 0);

    // Dropping the last drafts reaches the empty state with nothing focused.
    QTest::mouseClick(view.notTaskButton(), Qt::LeftButton);
    // This second press finds a draft to drop only because the first one passed the focus on. With
    // the earlier press, the count of "not_task" comes to three.
    QTest::mouseClick(view.notTaskButton(), Qt::LeftButton);
    EXPECT_NE(view.emptyState(), nullptr);
    EXPECT_FALSE(view.notTaskButton()->isEnabled());
    EXPECT_EQ(f.host.feedback.count(QStringLiteral("not_task")), 3);
}

// Separates the two kinds of click. Row 1 is toggled off and on again, keeping the focus both
// times, and then row 2 shows that focusing does not change inclusion.
TEST(TaskConfirmationViewTest, RowClicksFocusAndCheckBoxClicksToggleInclusion)
{
    SheetFixture f(threeCandidates());
    TaskConfirmationView& view = *f.view;
    clickRow(view, 1, true);
    EXPECT_FALSE(view.listPane()->row(1).isIncluded);
    EXPECT_TRUE(view.listPane()->row(1).isFocused);
    EXPECT_EQ(view.inspector()->titleField()->text(), QStringLiteral("Book room"));
    clickRow(view, 1, true);
    EXPECT_TRUE(view.listPane()->row(1).isIncluded);
    EXPECT_TRUE(view.listPane()->row(1).isFocused);
    clickRow(view, 2, true);
    clickRow(view, 0, false);
    // A click on the body of an excluded row brings the focus back but must not include it again.
    // Row 1 was toggled twice, so only row 2 is missing from the count: 3 - 1 = 2.
    clickRow(view, 2, false);
    EXPECT_FALSE(view.listPane()->row(2).isIncluded);
    EXPECT_TRUE(view.listPane()->row(2).isFocused);
    EXPECT_EQ(view.selectedCountLabel()->text(), QStringLiteral("Selected 2"));
}

// Follows edits from the inspector into the draft and the list, checks that they stay with their
// own draft when the focus moves, and then restores the original.
TEST(TaskConfirmationViewTest, InspectorEditsShowAtOnceInTheListAndRestoreBringsTheSessionVersionBack)
{
    FakeClock clock;
    SheetFixture f({candidate(QStringLiteral("Send budget"), TodoTaskPriority::High, std::nullopt, 0.9,
                              QStringLiteral("  please send it \n")),
                    candidate(QStringLiteral("Book room"))});
    TaskConfirmationView& view = *f.view;
    CandidateDetailInspector& inspector = *view.inspector();
    // The quote is trimmed of its outer spaces and line break and gets an opening quotation mark
    // and a space in front, with no closing mark.
    EXPECT_EQ(inspector.quoteText(), QStringLiteral(u"\u201C please send it"));

    // Selecting all first makes the typed text replace the old title instead of being added to it.
    inspector.titleField()->selectAll();
    QTest::keyClicks(inspector.titleField(), QStringLiteral("Send Q3 budget"));
    EXPECT_EQ(view.state().drafts()[0].title, QStringLiteral("Send Q3 budget"));
    EXPECT_EQ(view.listPane()->list()->model()->index(0, 0).data().toString(),
              QStringLiteral("Send Q3 budget"));

    // Notes of spaces alone are no notes and the field shows nothing; spaces before text stay.
    QTest::keyClicks(inspector.notesField(), QStringLiteral("   "));
    EXPECT_EQ(view.state().drafts()[0].detail, std::nullopt);
    EXPECT_EQ(inspector.notesField()->toPlainText(), QString());
    EXPECT_EQ(inspector.notesCounter()->text(), QStringLiteral("0 / 300"));
    inspector.notesField()->setPlainText(QStringLiteral("  two litres"));
    EXPECT_EQ(view.state().drafts()[0].detail, QStringLiteral("  two litres"));
    // Leading spaces count too: 2 spaces and the 10 characters of "two litres" make 12.
    EXPECT_EQ(inspector.notesCounter()->text(), QStringLiteral("12 / 300"));

    ConfirmationPrioritySelector* priority = inspector.prioritySelector();
    QTest::mouseClick(priority, Qt::LeftButton, {}, priority->segmentRect(TodoTaskPriority::Low).center());
    EXPECT_EQ(view.state().drafts()[0].priority, TodoTaskPriority::Low);
    // Pressing the segment that is already chosen keeps it; it does not switch the priority off.
    QTest::mouseClick(priority, Qt::LeftButton, {}, priority->segmentRect(TodoTaskPriority::Low).center());
    EXPECT_EQ(view.state().drafts()[0].priority, TodoTaskPriority::Low);

    // The other draft is untouched; focusing it shows it, focusing back shows the edits.
    clickRow(view, 1, false);
    EXPECT_EQ(inspector.titleField()->text(), QStringLiteral("Book room"));
    // This candidate was built without the quote text given to the first one, so the inspector has
    // no quote row at all, not an empty one.
    EXPECT_EQ(inspector.quoteRow(), nullptr);
    // Compares the whole draft with its original, so an edit that leaked from the first draft into
    // any compared field would show here.
    EXPECT_EQ(view.state().drafts()[1], view.state().originalDrafts()[1]);
    clickRow(view, 0, false);
    EXPECT_EQ(inspector.titleField()->text(), QStringLiteral("Send Q3 budget"));

    ASSERT_TRUE(inspector.restoreButton()->isEnabled());
    clickRow(view, 0, true); // exclude: restore must leave this as it is
    QTest::mouseClick(inspector.restoreButton(), Qt::LeftButton);
    // One restore undoes the title, the notes and the priority together. The checks below show
    // that focus and exclusion are not part of what it brings back.
    EXPECT_EQ(view.state().drafts()[0], view.state().originalDrafts()[0]);
    EXPECT_EQ(inspector.titleField()->text(), QStringLiteral("Send budget"));
    EXPECT_TRUE(view.listPane()->row(0).isFocused);
    EXPECT_FALSE(view.listPane()->row(0).isIncluded);
}

// The limit is counted in characters as perceived, not in UTF-16 units, which is what
// QString::size() gives. A thumb with a skin tone is 4 units but counts as 1; the joined family is
// 8 units and counts as 1, so with the 7 characters of " family" the counter says 8.
TEST(TaskConfirmationViewTest, CountersCountCharactersAsTheUserSeesThem)
{
    SheetFixture f({candidate(QStringLiteral("x"))});
    CandidateDetailInspector& inspector = *f.view->inspector();
    const struct {
        QString title;
        QString counter;
    } cases[] = {
        {QStringLiteral(u"你好"), QStringLiteral("2 / 200")},
        {QStringLiteral(u"👍🏽"), QStringLiteral("1 / 200")},
        {QStringLiteral(u"👨‍👩‍👧 family"), QStringLiteral("8 / 200")},
        {QStringLiteral(u"e\u0301te\u0301"), QStringLiteral("3 / 200")},
        {QString(201, QLatin1Char('a')), QStringLiteral("201 / 200")},
        {QString(), QStringLiteral("0 / 200")},
    };
    for (const auto& c : cases) {
        inspector.titleField()->setText(c.title);
        // QLineEdit does not emit textEdited when its text is set by code, so the signal is raised
        // by hand to stand for typing. Without it the draft and the counter would not hear of the
        // change.
        emit inspector.titleField()->textEdited(c.title);
        EXPECT_EQ(inspector.titleCounter()->text(), c.counter) << c.title.toStdString();
        // Nothing is cut while editing.
        EXPECT_EQ(f.view->state().drafts()[0].title, c.title);
    }
    // Relies on the last case above having left the title empty: the row then shows the word
    // "Title" in its place. A case added after the empty one would break this line.
    EXPECT_EQ(f.view->listPane()->row(0).titleText(AppCopy{}), QStringLiteral("Title"));
    // QPlainTextEdit reports a change made by setPlainText, so no signal is raised here. The count
    // is 2 characters, a space, the flag as 1 although it is made of two code points, and the line
    // break: 5.
    inspector.notesField()->setPlainText(QStringLiteral(u"备注 🇨🇳\n"));
    EXPECT_EQ(inspector.notesCounter()->text(), QStringLiteral("5 / 300"));
}

// The draft keeps two values for its due date: the time and a flag saying whether it applies.
// Clearing drops only the flag, which is what lets the picker offer the old time again.
TEST(TaskConfirmationViewTest, DueRowClearsKeepsTheTimeAndThePickerSetsTheDateAtOnce)
{
    FakeClock clock;
    SheetFixture f({candidate(QStringLiteral("No date"))});
    TaskConfirmationView& view = *f.view;
    ConfirmationDueSelector& due = *view.inspector()->dueSelector();
    EXPECT_EQ(due.dueDisplayText(), QStringLiteral("Not set"));
    EXPECT_FALSE(due.clearButton()->isEnabled());

    // Opening the picker sets a due date still ahead: the draft was made now, so the next
    // whole hour, which confirming at once keeps.
    QTest::mouseClick(due.pickerButton(), Qt::LeftButton);
    ASSERT_TRUE(due.isDuePopoverPresented());
    EXPECT_TRUE(view.state().drafts()[0].hasDueAt);
    const QDateTime nextHour = f.clock.now().toLocalTime().addSecs(3600);
    // Adds an hour and then drops the minutes: at 10:20 this gives 11:20 and so 11:00. The date is
    // taken from the shifted time as well, so 23:40 leads to 00:00 on the next day. The rounding
    // is done in local time and the result converted to UTC for the draft.
    EXPECT_EQ(view.state().drafts()[0].dueAt,
              QDateTime(nextHour.date(), QTime(nextHour.time().hour(), 0), Qt::LocalTime).toUTC());
    EXPECT_GT(view.state().drafts()[0].dueAt, f.clock.now());
    EXPECT_EQ(due.picker()->dateTime().toUTC(), view.state().drafts()[0].dueAt);
    // The keyboard is in the picker: the first key typed changes it.
    ASSERT_EQ(view.window()->focusWidget(), due.picker());
    QTest::keyClick(view.window()->focusWidget(), Qt::Key_Up);
    EXPECT_NE(due.picker()->dateTime().toUTC(),
              QDateTime(nextHour.date(), QTime(nextHour.time().hour(), 0), Qt::LocalTime).toUTC());
    const QDateTime picked = localAt(f.clock, 1, 18, 15);
    // The picker works in local time while the draft holds UTC. QDateTime compares moments, so the
    // check that follows holds whatever the time zone of the machine.
    due.picker()->setDateTime(picked.toLocalTime());
    EXPECT_EQ(view.state().drafts()[0].dueAt, picked);
    EXPECT_EQ(due.dueDisplayText(), QStringLiteral("Tomorrow"));
    // Confirm only closes the popover; the draft already had the new date as soon as the picker
    // changed.
    QTest::mouseClick(due.confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(due.isDuePopoverPresented());

    QTest::mouseClick(due.clearButton(), Qt::LeftButton);
    EXPECT_FALSE(view.state().drafts()[0].hasDueAt);
    // The cleared time is still there behind the flag, although the row says "Not set".
    EXPECT_EQ(view.state().drafts()[0].dueAt, picked);
    EXPECT_EQ(due.dueDisplayText(), QStringLiteral("Not set"));
    QTest::mouseClick(due.pickerButton(), Qt::LeftButton);
    EXPECT_EQ(due.picker()->dateTime().toUTC(), picked);
    // Escape closes the popover without undoing it: opening the picker had already turned the due
    // date on again, and it stays on.
    QTest::keyClick(due.popover(), Qt::Key_Escape);
    EXPECT_FALSE(due.isDuePopoverPresented());
    EXPECT_TRUE(view.state().drafts()[0].hasDueAt);
}

// Titles and quotes come from outside, so they must appear letter for letter. The markup mixes
// bold, an image, an entity and a link, and the text checks would fail if any of them were
// interpreted; the picture check also covers what is painted.
TEST(TaskConfirmationViewTest, OutsideTextIsShownLiterally)
{
    // A picture that would show if any text were read as markup.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Pure magenta is a colour the sheet itself does not paint, so a single pixel of it in the
    // rendering means the image was loaded.
    QImage magenta(48, 48, QImage::Format_RGB32);
    magenta.fill(QColor(255, 0, 255));
    const QString picture = dir.filePath(QStringLiteral("probe.png"));
    ASSERT_TRUE(magenta.save(picture));
    const QString markup =
        QStringLiteral("<b>Pay</b> <img src=\"file://%1\"> &amp; <a href=x>go</a>").arg(picture);
    SheetFixture f({candidate(markup, TodoTaskPriority::High, std::nullopt, 0.9, markup)});
    TaskConfirmationView& view = *f.view;
    EXPECT_EQ(view.inspector()->titleField()->text(), markup);
    EXPECT_EQ(view.inspector()->quoteText(), QString(QChar(0x201C)) + QLatin1Char(' ') + markup);
    EXPECT_EQ(view.listPane()->row(0).titleText(AppCopy{}), markup);
    EXPECT_EQ(view.listPane()->list()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), markup);

    // Converting to RGB32 gives one 32-bit value per pixel with the alpha byte set, the same form
    // as qRgb returns, so the two can be compared directly.
    const QImage image = renderWidget(view).convertToFormat(QImage::Format_RGB32);
    int magentaPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            magentaPixels += line[x] == qRgb(255, 0, 255) ? 1 : 0;
        }
    }
    EXPECT_EQ(magentaPixels, 0);
    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    ASSERT_EQ(f.host.confirmed.size(), 1);
    // Handing over cuts the title to its first 30 characters, while the draft, the field and the
    // row kept the full string until then.
    EXPECT_EQ(f.host.confirmed[0][0].title, markup.left(30));
}

// A language switch must reach widgets that already exist, including those not in front, such as
// the empty inspector while a draft is being edited.
TEST(TaskConfirmationViewTest, ALanguageSwitchRedrawsEveryTextOfTheOpenSheet)
{
    SheetFixture f(threeCandidates());
    TaskConfirmationView& view = *f.view;
    // The dialog is opened before the switch so that its texts are tested as live ones, not as
    // texts created in the new language.
    view.requestDiscardConfirmation();
    ASSERT_NE(view.discardDialog(), nullptr);
    const QImage before = renderWidget(view);

    f.languageSource.setLanguage(AppLanguage::Chinese);
    QApplication::processEvents();
    EXPECT_EQ(view.shell()->titleView()->text(), QStringLiteral(u"确认任务"));
    EXPECT_EQ(badgeOf(view), QStringLiteral(u"候选 3"));
    EXPECT_EQ(view.notTaskButton()->text(), QStringLiteral(u"不是任务"));
    EXPECT_EQ(view.recognitionErrorButton()->text(), QStringLiteral(u"识别错误"));
    EXPECT_EQ(view.mergeButton()->text(), QStringLiteral(u"合并相似"));
    EXPECT_EQ(view.cancelButton()->text(), QStringLiteral(u"取消"));
    EXPECT_EQ(view.selectedCountLabel()->text(), QStringLiteral(u"已选 3 条"));
    EXPECT_EQ(view.addButton()->text(), QStringLiteral(u"加入今日 3 条"));
    EXPECT_EQ(view.listPane()->headerTitles(),
              (QStringList{QStringLiteral(u"任务"), QStringLiteral(u"优先级"), QStringLiteral(u"截止"),
                           QStringLiteral(u"置信度")}));
    EXPECT_EQ(view.inspector()->titleField()->placeholderText(), QStringLiteral(u"标题"));
    EXPECT_EQ(view.inspector()->dueSelector()->displayLabel()->text(), QStringLiteral(u"未设置"));
    EXPECT_EQ(view.emptyInspector()->message(), QStringLiteral(u"选择一条候选任务进行编辑"));
    EXPECT_EQ(view.discardDialog()->title(), QStringLiteral(u"丢弃识别到的任务？"));
    EXPECT_EQ(view.discardDialog()->destructiveButton()->text(), QStringLiteral(u"丢弃"));
    EXPECT_EQ(view.discardDialog()->cancelButton()->text(), QStringLiteral(u"继续编辑"));
    // The rows are painted anew too (priority names and due words live only in the picture).
    const QImage after = renderWidget(view);
    // Limits the comparison to the rows, mapped into the view's coordinates. The titles and
    // buttons change as well, so comparing whole pictures would pass even if the rows kept their
    // old language.
    const QRect rows = QRect(view.listPane()->list()->viewport()->mapTo(&view, QPoint()),
                             view.listPane()->list()->viewport()->size());
    EXPECT_NE(before.copy(rows), after.copy(rows));
}

// Three ways round the question: the close button and then keep editing, Cancel and then Escape,
// Cancel and then discard. Only the last may reach the host.
TEST(TaskConfirmationViewTest, CloseAndCancelOnlyAskAndDiscardCancelsOnce)
{
    SheetFixture f(threeCandidates());
    TaskConfirmationView& view = *f.view;
    QTest::mouseClick(view.shell()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(view.isDiscardConfirmationShown());
    QTest::mouseClick(view.discardDialog()->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(view.isDiscardConfirmationShown());
    EXPECT_EQ(view.state().drafts().size(), 3);
    EXPECT_EQ(f.host.cancelled, 0);

    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(view.isDiscardConfirmationShown());
    QTest::keyClick(view.discardDialog()->sheet(), Qt::Key_Escape); // Escape keeps editing
    EXPECT_FALSE(view.isDiscardConfirmationShown());
    EXPECT_EQ(f.host.cancelled, 0);

    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(view.discardDialog()->destructiveButton(), Qt::LeftButton);
    // Discarding reports both a cancel and a dismissal, each once, though the question was asked
    // three times.
    EXPECT_EQ(f.host.cancelled, 1);
    EXPECT_EQ(f.host.dismissed, 1);
    EXPECT_TRUE(f.host.confirmed.isEmpty());
    EXPECT_TRUE(f.host.feedback.isEmpty());
}

// Runs the view inside a real sheet over a window. Escape is decided by the drafts: with some left
// it asks, with none it closes and the host hears of no cancel or confirmation.
TEST(TaskConfirmationHostsTest, AsASheetEscapeAsksWhileDraftsExistAndClosesSilentlyWhenEmpty)
{
    FakeClock clock;
    ui::LanguageSource language;
    QWidget window;
    window.resize(1200, 800);
    window.show();
    HostRecord host;
    // A QPointer turns null when its object is deleted, which lets the test watch the view go
    // after the sheet has closed.
    QPointer<TaskConfirmationView> view =
        new TaskConfirmationView(sessionWith(threeCandidates()), host.callbacks(), clock, language);
    QPointer<ui::SheetPresenter> sheet = presentTaskConfirmationSheet(&window, view);
    ASSERT_NE(sheet, nullptr);
    // Escape typed into a field of the sheet reaches the sheet.
    QTest::keyClick(view->inspector()->titleField(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isOpen());
    ASSERT_TRUE(view->isDiscardConfirmationShown());
    QTest::mouseClick(view->discardDialog()->cancelButton(), Qt::LeftButton);

    // Drop every draft: now Escape closes the sheet and nobody is told.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(view->notTaskButton(), Qt::LeftButton);
    }
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_EQ(host.cancelled, 0);
    EXPECT_TRUE(host.confirmed.isEmpty());
    // The view is not deleted at once on closing, so the test waits for it while events are
    // processed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, test::kGenerousWaitMs));

    // Add to Today closes the sheet after the callback.
    view = new TaskConfirmationView(sessionWith(threeCandidates()), host.callbacks(), clock, language);
    sheet = presentTaskConfirmationSheet(&window, view);
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    EXPECT_EQ(host.confirmed.size(), 1);
    EXPECT_FALSE(sheet->isOpen());
}

// The same rules in a window of its own: a refused close leaves the panel up with the question
// shown, and discarding ends both.
TEST(TaskConfirmationHostsTest, AsAFloatingPanelClosingAsksWhileDraftsExistAndDiscardClosesIt)
{
    FakeClock clock;
    ui::LanguageSource language;
    HostRecord host;
    auto* view = new TaskConfirmationView(sessionWith(threeCandidates()), host.callbacks(), clock, language);
    QPointer<ui::FloatingPanel> panel = showTaskConfirmationPanel(view);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(panel->size(), QSize(1100, 700));
    // The return value tells the caller whether the panel closed; false means the question is
    // being asked instead.
    EXPECT_FALSE(panel->requestClose());
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(view->isDiscardConfirmationShown());
    // The question lies over the panel's own window.
    EXPECT_EQ(view->discardDialog()->window(), panel.data());
    QTest::mouseClick(view->discardDialog()->destructiveButton(), Qt::LeftButton);
    EXPECT_EQ(host.cancelled, 1);
    // The panel deletes itself some time after the discard, taking the test's last hold on it. The
    // view is not touched after this point.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, test::kGenerousWaitMs));
}

TEST(CandidateReviewListPaneTest, ScrollIndicatorFromSevenDraftsAndOnlyVisibleRowsArePainted)
{
    // 6 and 7 lie on either side of the point where the scroll bar is allowed, and 500 is far more
    // than fits, so painting all rows would stand out.
    for (const int count : {6, 7, 500}) {
        QList<TaskCandidate> candidates;
        for (int i = 0; i < count; ++i) {
            candidates << candidate(QStringLiteral("Task %1").arg(i));
        }
        SheetFixture f(candidates);
        ui::PaintedRowList* list = f.view->listPane()->list();
        EXPECT_EQ(list->verticalScrollBarPolicy(),
                  count > 6 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(list->rowCount(), count);
        // One paint of the list draws the rows in view and no others.
        const int before = list->paintedRowCount();
        // The painted row count is a running total, so it is read before and after. repaint()
        // paints before it returns, whereas update() would only queue the work and leave the
        // difference at zero.
        list->viewport()->repaint();
        const int painted = list->paintedRowCount() - before;
        // A row is taken to need its height plus 8, and one is added for a row cut off at the
        // edge. If that came to 60 in a viewport of 400, fitting would be 400 / 60 + 1 = 7, so 6
        // or 7 painted rows pass for a long list.
        const int fitting = list->viewport()->height() / (CandidateReviewRow::kHeight + 8) + 1;
        EXPECT_LE(painted, std::min(count, fitting)) << count;
        EXPECT_GE(painted, std::min(count, fitting - 1)) << count;
    }
}

// Truncating means 0.789 gives 78 and not 79. 0.29 gives 28 because 0.29 * 100 falls just below 29
// in floating point. NaN and infinity have no whole percentage, so they get the dash.
TEST(CandidateReviewRowTest, ConfidenceIsAWholePercentageTruncatedAndADashWhenItIsNoNumber)
{
    const struct {
        double confidence;
        QString text;
    } cases[] = {
        {1.0, QStringLiteral("100%")},
        {0.0, QStringLiteral("0%")},
        {0.789, QStringLiteral("78%")},
        {0.29, QStringLiteral("28%")},
        {std::nan(""), QStringLiteral("\u2014")},
        {std::numeric_limits<double>::infinity(), QStringLiteral("\u2014")},
    };
    for (const auto& c : cases) {
        EditableTaskCandidate draft;
        draft.confidence = c.confidence;
        CandidateReviewRow row;
        // The row only points at the draft, so the draft has to outlive it; here both live until
        // the end of the loop pass.
        row.draft = &draft;
        EXPECT_EQ(row.confidenceText(), c.text) << c.confidence;
    }
}

// Over a window, the sheet is a modal dialog named after its title; every control in it is
// named and reachable in both languages, and the keyboard keeps or drops a candidate and
// opens another one in the inspector.
TEST(TaskConfirmationHostsTest, TheSheetIsNamedAndWorksFromTheKeyboardInBothLanguages)
{
    // Window, view and host record are built anew for each language, so inclusion and focus from
    // the first pass cannot affect the second.
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        FakeClock clock;
        ui::LanguageSource language;
        language.setLanguage(lang);
        const AppCopy copy{lang};
        const std::string suffix = lang == AppLanguage::English ? "en" : "zh";
        QWidget window;
        window.resize(1200, 800);
        ui::SheetPresenter::prepareHost(&window);
        window.show();
        // QApplication::focusWidget() reports a widget only in the active window, and the keyboard
        // steps below depend on it.
        QApplication::setActiveWindow(&window);
        HostRecord host;
        auto* view =
            new TaskConfirmationView(sessionWith(threeCandidates()), host.callbacks(), clock, language);
        presentTaskConfirmationSheet(&window, view);
        const QList<AccessibleFound> dialogs = findAccessible(&window, QAccessible::Dialog);
        ASSERT_EQ(dialogs.size(), 1) << suffix;
        EXPECT_EQ(dialogs.first().iface->text(QAccessible::Name), copy.pick("Confirm Tasks", "确认任务"))
            << suffix;
        // An empty description means the audit found nothing; otherwise the failure message lists
        // each problem.
        EXPECT_EQ(describeProblems(auditAccessibleTree(&window)).toStdString(), "") << suffix;

        // Tab reaches the first row's check box; Down moves to the next row's.
        const QString include = copy.pick("Include Send budget", "包含 Send budget");
        ASSERT_TRUE(tabTo(&window, include)) << describeStops(tabStops(&window)).toStdString();
        // Rows are painted, not built from widgets, so the focus widget is the list itself and the
        // keys for moving between row parts go to it.
        QWidget* list = QApplication::focusWidget();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        // The first part of a row is its check box. Down went from row 0 to row 1, so Space
        // excluded Book room, and the count falls to 2.
        EXPECT_FALSE(view->listPane()->list()->rowParts(1).first().checked) << suffix;
        EXPECT_EQ(view->selectedCountLabel()->text(), copy.pick("Selected 2", "已选 2 条")) << suffix;
        QTest::keyClick(list, Qt::Key_Down);
        // Right leaves the check box for the next part of the same row, so that Return opens Call
        // Bob in the inspector.
        QTest::keyClick(list, Qt::Key_Right);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(view->inspector()->titleField()->text(), QStringLiteral("Call Bob")) << suffix;

        // The inspector's frameless fields show the ring round their white cards.
        const QList<std::pair<QString, QWidget*>> fields = {
            {copy.pick("Title", "标题"), view->inspector()->titleField()},
            {copy.pick("Description", "描述"), view->inspector()->notesField()},
        };
        for (const auto& [name, field] : fields) {
            ASSERT_TRUE(tabTo(&window, name)) << describeStops(tabStops(&window)).toStdString();
            // The stop was found by its accessible name; this checks that the name belongs to the
            // expected field and not to another control that shares it.
            EXPECT_EQ(QApplication::focusWidget(), field) << suffix;
            EXPECT_TRUE(ui::showsFocusRing(field)) << suffix;
            EXPECT_NE(qobject_cast<CandidateFieldContainer*>(ui::focusRingTarget(field)), nullptr) << suffix;
        }
    }
}
