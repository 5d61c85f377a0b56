/*
 * Drives the friend contacts and reminder records lists through a real page of Qt widgets, with a
 * fake client, clock and telemetry behind it. A test fills the client, calls show() to build the
 * page and let its first load finish, then clicks, types or advances the clock and calls drain()
 * before it reads the outcome. Results are read from two sides: the rows, chips and modals on
 * screen, and the calls, flights and events that the fakes recorded. The panel and its modal share
 * one filter, so several tests act on one and check the other. Rows can be rebuilt after a change,
 * so row pointers are read again unless the test is about a row staying the same object.
 */
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "FakeFriendReminderClient.h"
#include "FriendReminders/Core/FriendRemindersRefreshLoop.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendContactRow.h"
#include "FriendReminders/UI/FriendContactsPanel.h"
#include "FriendReminders/UI/FriendListParts.h"
#include "FriendReminders/UI/FriendReminderContactsModal.h"
#include "FriendReminders/UI/FriendReminderInlineMessage.h"
#include "FriendReminders/UI/FriendReminderRecordFilterPicker.h"
#include "FriendReminders/UI/FriendReminderRecordRow.h"
#include "FriendReminders/UI/FriendReminderRecordsModal.h"
#include "FriendReminders/UI/FriendReminderRecordsPanel.h"
#include "FriendReminders/UI/FriendReminderTaskEditorSheet.h"
#include "FriendReminders/UI/FriendRemindersContent.h"
#include "FriendReminders/UI/FriendRemindersView.h"
#include "Today/TaskEditorInputField.h"
#include "Today/TaskEditorSheet.h"
#include "UI/LanguageSource.h"
#include "UI/LazyRowList.h"
#include "UI/SheetPresenter.h"
#include "UI/SymbolButton.h"
#include "UI/TextLabel.h"
#include "support/AccessibilityAudit.h"
#include "support/AwaitTask.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "support/RenderOutput.h"
#include "support/TextChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace vellomark::test {
namespace {

// Keeps the kind of each event in the order tracked and drops its properties, so a test can
// compare the whole sequence with one vector.
class CountingTelemetry final : public TelemetryClient {
public:
    void track(TelemetryEvent event, const TelemetryProperties&) const override { events.push_back(event); }
    // Mutable because track() is const in the interface, yet has to append here.
    mutable std::vector<TelemetryEvent> events;
};

// Builds an incoming, delivered record for 09:05 UTC on the fixture's day, 65 minutes after the
// fake clock's start. The tweak runs last, so it can override any default. The delivery ID is
// derived from the reminder ID: "rem-1" gives "d-rem-1", which the accept and reject test expects
// back.
FriendReminderRecord received(const QString& id, const QString& name,
                              const std::function<void(FriendReminderRecord&)>& tweak = {})
{
    FriendReminderRecord r;
    r.reminderID = id;
    r.deliveryID = QStringLiteral("d-") + id;
    r.displayName = name;
    r.direction = QStringLiteral("INCOMING");
    r.status = QStringLiteral("DELIVERED");
    r.deliveryState = QStringLiteral("SHOWN");
    r.message = QStringLiteral("Stretch");
    r.scheduledAt = QDateTime(QDate(2026, 6, 10), QTime(9, 5), Qt::UTC);
    // The default tweak is an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (tweak) {
        tweak(r);
    }
    return r;
}

// Starts from received() and turns the direction round. The delivery ID and state are cleared, so
// an outgoing record carries neither. The status is stored exactly as passed, which lets a test
// hand in "scheduled" in lower case.
FriendReminderRecord sent(const QString& id, const QString& status)
{
    FriendReminderRecord r = received(id, QStringLiteral("Mei"));
    r.direction = QStringLiteral("OUTGOING");
    r.status = status;
    r.deliveryID.reset();
    r.deliveryState.reset();
    return r;
}

// Owns the fakes, the stores and the page for one test. Fill the client before show(), because the
// page loads from it there; changes made to the client afterwards reach the page only with a later
// refresh.
class FriendListViewTest : public ::testing::Test {
protected:
    // The language source is shared by the whole process, and most expected texts are English, so
    // it is set before each test and put back after it.
    void SetUp() override { ui::LanguageSource::shared().setLanguage(AppLanguage::English); }
    void TearDown() override
    {
        // The page holds pointers to the store, the task list, the clock and the telemetry. It
        // goes first, and drain() then runs what it left in the event queue while those members
        // still exist.
        page.reset();
        drain();
        ui::LanguageSource::shared().setLanguage(AppLanguage::English);
    }

    // Builds a page on the fixture's fakes and returns its content once the first load has been
    // drained. The reference is valid only until the page is reset or show() is called again.
    FriendRemindersContent& show()
    {
        FriendRemindersServices services{&store, &tasks, &clock};
        services.telemetry = &telemetry;
        // Stands in for the scheduler of a task's flight: it notes the call and reports success at
        // once. The parameters are taken by value, so they live in the coroutine's own frame.
        services.scheduleFlightReminder =
            [this](TodoTask task, QString reason,
                   ReminderScheduleOptions) -> QCoro::Task<ReminderScheduleOutcome> {
            // Title and reason are joined into one entry, such as "Stretch now/task_confirmed", so
            // a single string comparison checks both.
            flights.append(task.title + QLatin1Char('/') + reason);
            co_return ReminderScheduleOutcome::shown();
        };
        services.scheduleFriendReminderFlight =
            [this](FriendReminderRecord record) -> QCoro::Task<ReminderScheduleOutcome> {
            friendFlights.append(record.reminderID);
            co_return ReminderScheduleOutcome::shown();
        };
        page = std::make_unique<FriendRemindersView>(std::move(services));
        // The fixed size gives the columns the same room in each run, which the tests of cut text
        // depend on.
        page->resize(1000, 2400);
        page->show();
        // Without this the rows of the first load might not be there yet when the test reads them.
        drain();
        return *page->content();
    }

    // Shared by the store and the test: the test edits its lists to act as the backend and reads
    // its counters afterwards. It is declared before the store because members are initialised in
    // declaration order and the store takes it.
    std::shared_ptr<FakeFriendReminderClient> client = std::make_shared<FakeFriendReminderClient>();
    FriendReminderStore store{client, PrivacyLogger{}};
    // 08:00 UTC on 10 June: a record for 09:05 that day is still ahead, and one for 11 June counts
    // as tomorrow. Time moves only when a test advances it.
    FakeClock clock{QDateTime(QDate(2026, 6, 10), QTime(8, 0), Qt::UTC)};
    TaskStore tasks{TodoTaskList{}};
    CountingTelemetry telemetry;
    QStringList flights;
    QStringList friendFlights;
    // Declared last, so it is destroyed before the members it points to even if TearDown() did not
    // reset it.
    std::unique_ptr<FriendRemindersView> page;
};

TEST_F(FriendListViewTest, ContactsPanelShowsSevenRowsAndTheModalEveryRowLazily)
{
    // Twelve active contacts are more than the panel's limit and more than the modal builds at
    // once, so both limits can be seen.
    for (int i = 0; i < 12; ++i) {
        client->contacts.append(
            contact(QStringLiteral("c-%1").arg(i), QStringLiteral("Friend %1").arg(i), "ACTIVE", true));
    }
    // One incoming and one outgoing request make "Pending 2". The rejected one is counted neither
    // there nor in "All 12".
    client->requests = {incomingRequest("r-in", "Zoe"), outgoingRequest("r-out", "Lee"),
                        contact("r-old", "Old", "REJECTED", false)};
    FriendRemindersContent& content = show();
    FriendContactsPanel* panel = content.contactsPanel();
    ASSERT_EQ(panel->rows().size(), FriendContactsPanel::kMaxRows);
    // The panel cuts the list after its seventh row and keeps the client's order, so index 6 holds
    // "c-6".
    EXPECT_EQ(panel->rows()[6]->contact().connectionID, "c-6");
    EXPECT_EQ(panel->chips()[0]->text(), "All 12");
    EXPECT_EQ(panel->chips()[3]->text(), "Pending 2");
    EXPECT_EQ(panel->viewAllLink()->detail(), "(12)");

    panel->viewAllLink()->click();
    drain();
    ASSERT_EQ(content.listPresentation(), FriendReminderListPresentation::contacts);
    FriendReminderContactsModal* modal = content.contactsModal();
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->list()->rowCount(), 12);
    // The row count covers the whole list, while the built count covers only rows that exist as
    // widgets. Fewer than 12 shows that the modal does not build them all up front.
    EXPECT_LT(modal->list()->builtRowCount(), 12);
    // The rows lie on the modal's table: nothing between paints over it (a filled, opaque
    // view there left the window's old pixels under the rows).
    EXPECT_FALSE(modal->list()->widget()->autoFillBackground());
    EXPECT_FALSE(modal->list()->viewport()->autoFillBackground());
    EXPECT_EQ(modal->shell()->fields().headerBadge, "12");
    EXPECT_EQ(client->count("fetchContacts"), 2); // the page's first load, then the modal's

    // A filter chosen in the modal is the panel's too.
    modal->chips()[3]->click();
    drain();
    EXPECT_EQ(content.contactFilter(), FriendContactFilter::pending);
    EXPECT_EQ(modal->list()->rowCount(), 2);
    // The list is copied before the clicks, because asking the panel again after the first click
    // would give the rebuilt rows instead.
    const QList<FriendContactRow*> requestRows = panel->rows();
    ASSERT_EQ(requestRows.size(), 2);
    EXPECT_EQ(requestRows[0]->buttons().size(), 2); // Accept, Reject
    EXPECT_EQ(requestRows[1]->buttons().size(), 1); // Cancel
    // Each click rebuilds the rows; the clicked ones go on the next turn of the event loop.
    requestRows[0]->buttons()[0]->click();
    requestRows[1]->buttons()[0]->click();
    drain();
    EXPECT_EQ(client->count("acceptRequest"), 1);
    EXPECT_EQ(client->count("cancelRequest"), 1);

    modal->closeButton()->click();
    drain();
    EXPECT_FALSE(content.listPresentation());
    EXPECT_FALSE(content.contactsModal());
    // Closing the modal does not undo the filter chosen in it.
    EXPECT_TRUE(panel->chips()[3]->isCurrent());

    // The muted filter without rows: the empty line and still the link, with 0.
    content.setContactFilter(FriendContactFilter::muted);
    // Read without drain(): a filter change rebuilds the panel's rows within the call.
    EXPECT_TRUE(panel->rows().isEmpty());
    EXPECT_TRUE(panel->emptyLine()->isVisible());
    EXPECT_EQ(panel->emptyLine()->height(), 148);
    EXPECT_EQ(panel->viewAllLink()->detail(), "(0)");
}

TEST_F(FriendListViewTest, ContactRowButtonsChangeTheSelectionAndThePermissions)
{
    client->contacts = {contact("c-bob", "Bob", "ACTIVE", true), contact("c-mei", "Mei", "ACTIVE", true)};
    FriendRemindersContent& content = show();
    // After the load only the first of the two contacts is selected, so clicking Mei's paper plane
    // has to add to the selection, not replace it.
    EXPECT_EQ(content.selectedContactIDs(), QSet<QString>({"c-bob"}));
    FriendContactRow* mei = content.contactsPanel()->rows()[1];
    ASSERT_EQ(mei->buttons().size(), 4);
    mei->buttons()[0]->click(); // paper plane
    EXPECT_EQ(content.selectedContactIDs(), QSet<QString>({"c-bob", "c-mei"}));
    // The selection change can replace the row, so it is fetched again before its symbol is read.
    mei = content.contactsPanel()->rows()[1];
    EXPECT_EQ(qobject_cast<ui::SymbolButton*>(mei->buttons()[0])->symbol(), "paperplane.fill");
    mei->buttons()[1]->click(); // lock: stop reminding
    // The lock and the trash are clicked on the same row without drain() in between. Even if the
    // first click replaces the row, the old one lives until the event loop turns.
    mei->buttons()[3]->click(); // trash: at once, without a question
    drain();
    ASSERT_EQ(client->permissionUpdates.size(), 1);
    EXPECT_EQ(client->permissionUpdates[0].connectionID, "c-mei");
    EXPECT_EQ(client->permissionUpdates[0].iCanRemindThem, false);
    EXPECT_FALSE(client->permissionUpdates[0].muted);
    EXPECT_EQ(client->count("deleteContact"), 1);
}

// The page's refresh builds only the rows whose data changed: an unchanged row stays the
// same view, so a click pressed before a refresh and released after it still lands.
TEST_F(FriendListViewTest, ARefreshKeepsUnchangedRowsAndTheClickInProgress)
{
    client->contacts = {contact("c-bob", "Bob", "ACTIVE", true), contact("c-mei", "Mei", "ACTIVE", true)};
    client->records = {received("rem-1", "Ann"), received("rem-2", "Zoe")};
    FriendRemindersContent& content = show();
    const QList<FriendContactRow*> contactRows = content.contactsPanel()->rows();
    const QList<FriendReminderRecordRow*> recordRows = content.recordsPanel()->rows();
    ASSERT_EQ(contactRows.size(), 2);
    ASSERT_EQ(recordRows.size(), 2);
    // Moves the fake clock by exactly one refresh interval and lets the loop fetch again, so no
    // real time is spent waiting.
    const auto refresh = [&] {
        clock.advance(FriendRemindersRefreshLoop::kInterval);
        drain();
    };

    QAbstractButton* lock = contactRows[1]->buttons()[1];
    // Only the press is sent here. A button reports a click on release, and only while it is still
    // held down, so replacing the row between the two would lose it.
    QTest::mousePress(lock, Qt::LeftButton);
    refresh();
    // These lists hold pointers, so equality means the very same widgets, not merely rows with
    // equal content.
    EXPECT_EQ(content.contactsPanel()->rows(), contactRows);
    EXPECT_EQ(content.recordsPanel()->rows(), recordRows);
    EXPECT_TRUE(lock->isDown());
    QTest::mouseRelease(lock, Qt::LeftButton);
    drain();
    ASSERT_EQ(client->permissionUpdates.size(), 1) << "the click survived the refresh";
    EXPECT_EQ(client->permissionUpdates[0].connectionID, "c-mei");

    // A changed contact and a changed record are built anew; the others stay. (The update's
    // answer replaced Mei's row for now; the next refresh brings the list back as fetched.)
    refresh();
    const QList<FriendContactRow*> before = content.contactsPanel()->rows();
    // The changes sit at different positions, contact 0 and record 1. In each list exactly one row
    // must be new and its neighbour the old one.
    client->contacts[0].muted = true;
    client->records[1].status = QStringLiteral("CANCELLED");
    refresh();
    const QList<FriendContactRow*> after = content.contactsPanel()->rows();
    ASSERT_EQ(after.size(), 2);
    EXPECT_NE(after[0], before[0]);
    EXPECT_TRUE(after[0]->contact().muted);
    EXPECT_EQ(after[1], before[1]);
    const QList<FriendReminderRecordRow*> records = content.recordsPanel()->rows();
    ASSERT_EQ(records.size(), 2);
    // Compared with the row from the first load, so Ann's row has lasted through each refresh so
    // far.
    EXPECT_EQ(records[0], recordRows[0]);
    EXPECT_NE(records[1], recordRows[1]);
    EXPECT_EQ(records[1]->record().status, QStringLiteral("CANCELLED"));

    // A new language builds every row in it.
    ui::LanguageSource::shared().setLanguage(AppLanguage::Chinese);
    drain();
    // Mei's data did not change, so only the language can be the cause of her new row.
    EXPECT_NE(content.contactsPanel()->rows()[1], after[1]);
}

// A record's content uses the whole of its column in the page: a message that fits the column
// is shown whole, and one that does not is cut with an ellipsis only at the column's width, in
// the panel and in both languages.
TEST_F(FriendListViewTest, RecordContentIsCutOnlyAtItsColumnsWidth)
{
    const QString longMessage =
        QStringLiteral("Stand up and stretch your legs, then drink a glass of water before the next call");
    client->records = {received("rem-1", "Ann", [&](FriendReminderRecord& r) { r.message = longMessage; })};
    FriendRemindersContent& content = show();
    // Finds the label that shows the message of the only row, or returns null so the caller's
    // assertion stops the test. It searches for the message inside the label's text, because that
    // text also holds isolating marks. Call it again after a refresh, since a changed record gets
    // a new row.
    const auto messageLabel = [&]() -> ui::TextLabel* {
        const QList<FriendReminderRecordRow*> rows = content.recordsPanel()->rows();
        if (rows.size() != 1) {
            return nullptr;
        }
        for (ui::TextLabel* label : rows[0]->findChildren<ui::TextLabel*>()) {
            if (label->text().contains(rows[0]->record().message)) {
                return label;
            }
        }
        return nullptr;
    };
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(toRaw(language).toStdString());
        ui::LanguageSource::shared().setLanguage(language);
        // The previous language's pass left the shortened message in the record, so the long one
        // is put back first.
        client->records[0].message = longMessage;
        // Refreshed directly through the store, so this test does not depend on the refresh loop's
        // timing.
        awaitTask(store.refreshReminderRecords(10));
        drain();
        ui::TextLabel* label = messageLabel();
        ASSERT_NE(label, nullptr);
        const QFontMetricsF metrics(label->font());
        const int width = label->width();
        // Cut where the column ends: the shown line fills the column up to less than a letter.
        ASSERT_EQ(label->displayedLines().size(), 1);
        const QString cut = label->displayedLines()[0];
        EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
        // The two bounds enclose the cut line. In a column of 200 pixels where "WW" takes 24, for
        // example, the line with its ellipsis must be wider than 176 and at most 200. A fixed
        // limit on letters, or a cut made for a narrower column, would miss the lower bound.
        EXPECT_LE(metrics.horizontalAdvance(cut), width);
        EXPECT_GT(metrics.horizontalAdvance(cut), width - metrics.horizontalAdvance(QStringLiteral("WW")))
            << cut.toStdString() << " in " << width;
        // The longest beginning of the message in whole words that fits the column is shown whole.
        QString fitting;
        for (const QString& word : longMessage.split(QLatin1Char(' '))) {
            const QString longer = fitting.isEmpty() ? word : fitting + QLatin1Char(' ') + word;
            // Stops two pixels early, so a phrase that only just fits is not used. With a width of
            // 200, a phrase of 198 pixels is refused and one of 197 is taken.
            if (metrics.horizontalAdvance(longer) + 2 >= width) {
                break;
            }
            fitting = longer;
        }
        // Twelve characters is the length of "Stand up and". The guard also stops a very narrow
        // column from passing the test with an empty message.
        ASSERT_GE(fitting.size(), 12) << "the column holds a few words";
        client->records[0].message = fitting;
        awaitTask(store.refreshReminderRecords(10));
        drain();
        // The message changed, so the earlier label may belong to a row that has been replaced.
        label = messageLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->isTruncated());
        ASSERT_EQ(label->displayedLines().size(), 1);
        QString shown = label->displayedLines()[0];
        // The message is isolated from the text around it; the marks take no room.
        shown.remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")));
        EXPECT_EQ(shown, fitting);
    }
}

TEST_F(FriendListViewTest, RecordsPanelShowsTenRowsAndTheModalUpToAHundred)
{
    for (int i = 0; i < 25; ++i) {
        client->records.append(received(QStringLiteral("rem-%1").arg(i), QStringLiteral("Ann")));
    }
    // The lower-case status of the third record checks that the action does not depend on letter
    // case.
    client->records << sent("s-1", "SCHEDULED") << sent("s-2", "DELIVERED") << sent("s-3", "scheduled");
    FriendRemindersContent& content = show();
    FriendReminderRecordsPanel* panel = content.recordsPanel();
    FriendReminderRecordFilterPicker* picker = panel->picker();
    // The picker is one widget with several segments, so a choice is made by clicking at the
    // centre of a segment.
    QTest::mouseClick(picker, Qt::LeftButton, {},
                      picker->segmentCentre(FriendReminderRecordFilter::incoming));
    EXPECT_EQ(content.recordFilter(), FriendReminderRecordFilter::incoming);
    EXPECT_EQ(panel->rows().size(), FriendReminderRecordsPanel::kMaxRows);
    // The counts ignore the filter in force: with only received ones listed, the titles still add
    // up as 25 + 3 = 28.
    EXPECT_EQ(picker->titles(), QStringList({"All 28", "Received 25", "Sent 3"}));

    panel->viewAllLink()->click();
    drain();
    FriendReminderRecordsModal* modal = content.recordsModal();
    ASSERT_TRUE(modal);
    // The page's first load is one call and opening the modal is the other.
    EXPECT_EQ(client->count("listReminders"), 2);
    EXPECT_EQ(modal->list()->rowCount(), 25);
    EXPECT_LE(modal->list()->builtRowCount(), 8);
    EXPECT_EQ(modal->shell()->fields().headerBadge, "25");
    EXPECT_EQ(modal->shell()->fields().height, 620);
    EXPECT_EQ(modal->list()->height(), 288);
    // Scrolling to the end builds the last rows and drops the first.
    modal->list()->verticalScrollBar()->setValue(modal->list()->verticalScrollBar()->maximum());
    // rowView() gives null for a row that is not built, so these two lines show which end of the
    // 25 rows exists as widgets.
    EXPECT_TRUE(modal->list()->rowView(24));
    EXPECT_FALSE(modal->list()->rowView(0));

    ui::LanguageSource::shared().setLanguage(AppLanguage::Chinese);
    // The titles follow the language at once, without drain().
    EXPECT_EQ(modal->picker()->titles(), QStringList({"全部 28", "发给我 25", "我发出 3"}));
    ui::LanguageSource::shared().setLanguage(AppLanguage::English);

    // The sent ones: Withdraw only for a scheduled one, any letter case.
    QTest::mouseClick(modal->picker(), Qt::LeftButton, {},
                      modal->picker()->segmentCentre(FriendReminderRecordFilter::outgoing));
    // The filter was chosen in the modal, yet the rows are read from the panel behind it, which
    // shares it.
    ASSERT_EQ(panel->rows().size(), 3);
    EXPECT_EQ(panel->rows()[0]->action(), FriendReminderRecordAction::withdraw);
    EXPECT_EQ(panel->rows()[1]->action(), FriendReminderRecordAction::none);
    EXPECT_EQ(panel->rows()[2]->action(), FriendReminderRecordAction::withdraw);
    panel->rows()[0]->buttons()[0]->click();
    drain();
    // Only the clicked reminder is withdrawn, although "s-3" offers the same action.
    EXPECT_EQ(client->cancelledReminders, QStringList({"s-1"}));
    modal->closeButton()->click();
    drain();
    EXPECT_FALSE(content.listPresentation());
}

TEST_F(FriendListViewTest, EmptyRecordListsTellWhyAndTheModalShrinks)
{
    client->records = {received("rem-1", "Ann")};
    FriendRemindersContent& content = show();
    // One record exists but the filter hides it. This is a different case from having no records
    // at all, and has its own text and height.
    content.setRecordFilter(FriendReminderRecordFilter::outgoing);
    FriendReminderRecordsPanel* panel = content.recordsPanel();
    EXPECT_TRUE(panel->rows().isEmpty());
    EXPECT_EQ(panel->emptyText(), "No reminders sent");
    EXPECT_EQ(panel->emptyLine()->height(), 86);
    content.setListPresentation(FriendReminderListPresentation::records);
    drain();
    // While some record exists, the empty area is as tall as the list it replaces, so the modal
    // does not jump when the filter changes.
    EXPECT_EQ(content.recordsModal()->emptyArea()->height(), 288);

    client->records.clear();
    // With no records left under any filter, the open modal shrinks from 620 to 520. The empty
    // area gives up the same 100, from 288 to 188.
    awaitTask(store.refreshReminderRecords(10));
    content.setRecordFilter(FriendReminderRecordFilter::all);
    FriendReminderRecordsModal* modal = content.recordsModal();
    EXPECT_EQ(modal->shell()->fields().height, 520);
    EXPECT_EQ(modal->emptyArea()->height(), 188);
    EXPECT_EQ(modal->emptyText(), "No friend reminders yet");
    EXPECT_EQ(modal->shell()->fields().headerBadge, "0");
}

TEST_F(FriendListViewTest, AcceptAndRejectAnswerADeliveryWaitingForApproval)
{
    // Lower case here, while the render data uses upper case for the same state.
    const auto waiting = [](FriendReminderRecord& r) {
        r.deliveryState = QStringLiteral("pending_confirmation");
    };
    client->records = {received("rem-1", "Ann", waiting), received("rem-2", "Bo", waiting)};
    // The due copy of "rem-1" keeps the default state, while the listed record waits for approval.
    // "rem-2" has no due delivery.
    client->dueDeliveries = {received("rem-1", "Ann")};
    FriendRemindersContent& content = show();
    QList<FriendReminderRecordRow*> rows = content.recordsPanel()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->action(), FriendReminderRecordAction::acceptReject);
    EXPECT_EQ(rows[0]->texts()[4], "Needs approval");
    rows[0]->buttons()[0]->click();
    drain();
    // Read again, because answering the first delivery can replace the rows.
    rows = content.recordsPanel()->rows();
    rows[1]->buttons()[1]->click();
    drain();
    ASSERT_EQ(client->deliveryActions.size(), 2);
    EXPECT_EQ(client->deliveryActions[0].deliveryID, "d-rem-1");
    EXPECT_EQ(client->deliveryActions[0].action, FriendReminderDeliveryAction::Accepted);
    EXPECT_EQ(client->deliveryActions[1].deliveryID, "d-rem-2");
    EXPECT_EQ(client->deliveryActions[1].action, FriendReminderDeliveryAction::Rejected);
    // Only the accepted reminder flies; rejecting the other one schedules nothing.
    EXPECT_EQ(friendFlights, QStringList({"rem-1"}));
}

// A name that ends in a right-to-left override: the row's "<name> to me" still reads
// left to right after the name, and the override itself is not shown.
TEST_F(FriendListViewTest, ANameCannotReorderTheTextAroundIt)
{
    // U+202E makes the text after it run right to left. Left in place, it would show the message
    // "gnp.exe" as "exe.png", and in the name it could turn round the words that follow.
    client->records = {received("rem-1", QStringLiteral("Ann\u202E"), [](FriendReminderRecord& r) {
        r.message = QStringLiteral("\u202Egnp.exe");
    })};
    FriendRemindersContent& content = show();
    const QList<FriendReminderRecordRow*> rows = content.recordsPanel()->rows();
    ASSERT_EQ(rows.size(), 1);
    const QString direction = rows[0]->texts()[0];
    EXPECT_FALSE(direction.contains(QChar(0x202E)));

    // Lays the row's text out as Qt would draw it, because the order on screen cannot be told from
    // the order of characters in the string.
    QTextLayout layout(direction, QFont());
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough to keep the text on one line, so the horizontal positions can be compared.
    line.setLineWidth(1000);
    layout.endLayout();
    const int to = static_cast<int>(direction.indexOf(QStringLiteral("to me")));
    // A missing phrase gives -1, which is no valid cursor position for the check below.
    ASSERT_GE(to, 0);
    // The index "to + 3" is the "m" of "me". Read left to right it lies further right than the
    // "t"; under a leaked override the two would swap.
    EXPECT_LT(line.cursorToX(to), line.cursorToX(to + 3)) << "\"to\" stands left of \"me\"";

    const auto labels = rows[0]->findChildren<ui::TextLabel*>();
    // The letters must be in their original order and the override gone: dropping the mark is
    // right, reversing the text to match it is not.
    const bool messageShownAsWritten = std::any_of(labels.cbegin(), labels.cend(), [](ui::TextLabel* label) {
        return label->text().contains(QStringLiteral("gnp.exe")) && !label->text().contains(QChar(0x202E));
    });
    EXPECT_TRUE(messageShownAsWritten);
}

TEST_F(FriendListViewTest, AddToTodayCreatesExactlyOneTaskThroughTheEditor)
{
    // The ID and the message carry spaces and a line break on purpose. The task gets the trimmed
    // "rem-1" and "Stretch", while the record keeps " rem-1 ", so matching a task to its record
    // has to allow for the difference.
    client->records = {received(" rem-1 ", "Ann", [](FriendReminderRecord& r) {
        r.deliveryState = QStringLiteral("claimed");
        r.message = QStringLiteral("  Stretch \n");
    })};
    FriendRemindersContent& content = show();
    FriendReminderRecordsPanel* panel = content.recordsPanel();
    ASSERT_EQ(panel->rows().size(), 1);
    EXPECT_EQ(panel->rows()[0]->action(), FriendReminderRecordAction::addToToday);

    // Closing the editor without saving changes nothing.
    panel->rows()[0]->buttons()[0]->click();
    ASSERT_TRUE(panel->taskEditor()->editor());
    EXPECT_TRUE(panel->taskEditor()->taskRecord());
    panel->taskEditor()->editor()->cancel();
    drain();
    // The record under edit is cleared on cancel as well as on save, so no stale one is left for
    // the next opening.
    EXPECT_FALSE(panel->taskEditor()->taskRecord());
    EXPECT_TRUE(tasks.tasks().isEmpty());

    panel->rows()[0]->buttons()[0]->click();
    // Fetched anew, since the editor of the first opening was cancelled.
    TaskEditorSheet* editor = panel->taskEditor()->editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->titleField()->text(), "Stretch");
    // The title is changed so that the saved task shows whether the editor's text or the
    // reminder's message was used.
    editor->titleField()->setText(QStringLiteral("Stretch now"));
    editor->save();
    drain();
    ASSERT_EQ(tasks.tasks().size(), 1);
    EXPECT_EQ(tasks.tasks()[0].title, "Stretch now");
    EXPECT_EQ(tasks.tasks()[0].sourceKey, "rem-1");
    // Exactly one report to the backend: the cancelled editor sent none.
    EXPECT_EQ(client->deliveryActions.size(), 1);
    EXPECT_EQ(flights, QStringList({"Stretch now/task_confirmed"}));
    // The vector comparison also fixes the order and rules out further events, including any from
    // the cancelled editor.
    EXPECT_EQ(telemetry.events, (std::vector<TelemetryEvent>{TelemetryEvent::TaskCreated,
                                                             TelemetryEvent::FriendReminderActionClicked}));
    EXPECT_FALSE(panel->taskEditor()->taskRecord());
    // (The fake backend answers the report with a blank record, merged in front of it.)
    const QList<FriendReminderRecordRow*> rows = panel->rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last()->record().reminderID, " rem-1 ");
    EXPECT_EQ(rows.last()->action(), FriendReminderRecordAction::addedToToday);
    EXPECT_EQ(rows.last()->actionToolTip(), "Already added to Today");
    EXPECT_FALSE(panel->notice()->isVisible());

    // An editor opened before the task existed saves nothing more, and says so.
    panel->taskEditor()->open(content.window(), client->records[0]);
    panel->taskEditor()->editor()->save();
    drain();
    EXPECT_EQ(tasks.tasks().size(), 1);
    EXPECT_EQ(flights.size(), 1);
    EXPECT_TRUE(panel->notice()->isVisible());

    // The modal sees the same task, also once it is deleted.
    TodoTaskList list = tasks.tasks();
    // The task is marked as deleted but stays in the list, which is how the reminder can still be
    // recognised as added. The list is a copy, so it has to be handed back with setTasks().
    list[0].deletedAt = clock.now();
    tasks.setTasks(list);
    content.setListPresentation(FriendReminderListPresentation::records);
    drain();
    auto* row = qobject_cast<FriendReminderRecordRow*>(content.recordsModal()->list()->rowView(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->action(), FriendReminderRecordAction::addedToToday);
}

// Adds data made to strain the layout, and a helper that turns widgets into images. It inherits
// the page and the fakes, and its test has to call withData() before show().
class FriendListRenderTest : public FriendListViewTest {
protected:
    void withData()
    {
        client->profile = profile([](FriendReminderProfile& p) { p.nickname = QStringLiteral("Alice"); });
        // The markup in this name, and in one message below, would look different in the image if
        // a label read it as rich text.
        client->contacts = {contact("c-1", "<b>Bob</b> <img src=\"file:///etc/passwd\">", "ACTIVE", true),
                            contact("c-2", "Mei Lin with a rather long display name", "ACTIVE", false,
                                    [](FriendConnection& c) {
                                        c.theyCanRemindMe = false;
                                        c.muted = true;
                                        c.todayReceivedCount = 3;
                                    }),
                            contact("c-3", "张伟", "ACTIVE", true)};
        client->requests = {incomingRequest("r-1", "Zoe"), outgoingRequest("r-2", "Lee")};
        client->records = {
            received("rem-1", "Ann",
                     [](FriendReminderRecord& r) { r.deliveryState = "PENDING_CONFIRMATION"; }),
            received("rem-2", "Bob the builder of very long names",
                     [](FriendReminderRecord& r) {
                         r.message =
                             QStringLiteral("Drink water and stretch your back, then <i>call</i> mum");
                     }),
            received("rem-3", "张伟",
                     [](FriendReminderRecord& r) { r.message = QStringLiteral("记得开会"); }),
            sent("s-1", "SCHEDULED"),
            sent("s-2", "DELIVERED"),
        };
        // Shown as "Tomorrow 09:05", the longest time the lists show.
        FriendReminderRecord tomorrow = sent("s-3", "SCHEDULED");
        // The clock stands at 10 June, so this date is one day ahead.
        tomorrow.scheduledAt = QDateTime(QDate(2026, 6, 11), QTime(9, 5), Qt::UTC);
        // Placed first, so it is in view even in a modal that builds only the rows near the top.
        client->records.prepend(tomorrow);
        // Starts with no tasks, so no reminder counts as added until the test says so.
        tasks.setTasks({});
    }

    // Fails on a null image even when no file is wanted; the file is written only on request.
    void render(QWidget& widget, const QString& name)
    {
        const QImage image = renderWidget(widget);
        EXPECT_FALSE(image.isNull());
        writeRenderIfRequested(image, name);
    }
};

TEST_F(FriendListRenderTest, PanelsAndModals)
{
    withData();
    FriendRemindersContent& content = show();
    // The third received reminder is already in Today.
    TodoTask done;
    done.id = QUuid::createUuid();
    done.title = QStringLiteral("x");
    done.source = TodoTaskSource::FriendReminder;
    // The source and this key tie the task to the reminder. The title plays no part, so it can be
    // anything.
    done.sourceKey = QStringLiteral("rem-3");
    // Set after show(), so the page has to pick up the new task while it is already on screen.
    tasks.setTasks({done});
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        drain();
        const QString suffix = language == AppLanguage::English ? "-en" : "-zh";
        // The English pass ends with the records modal open, so the Chinese one closes it before
        // the panels are rendered.
        content.setListPresentation(std::nullopt);
        content.setContactFilter(FriendContactFilter::all);
        render(*content.contactsPanelSlot(), "friend-contacts-panel" + suffix);
        // Comparing with an empty list, instead of asking whether it is empty, makes a failure
        // print the texts that were cut.
        EXPECT_EQ(cutTexts(content.contactsPanelSlot()), QStringList{}) << suffix.toStdString();
        content.setContactFilter(FriendContactFilter::pending);
        render(*content.contactsPanelSlot(), "friend-contacts-panel-pending" + suffix);
        EXPECT_EQ(cutTexts(content.contactsPanelSlot()), QStringList{}) << suffix.toStdString();
        render(*content.recordsPanelSlot(), "friend-records-panel" + suffix);
        EXPECT_EQ(cutTexts(content.recordsPanelSlot()), QStringList{}) << suffix.toStdString();
        content.setListPresentation(FriendReminderListPresentation::contacts);
        drain();
        // The pending filter from the panel would carry over into the modal, so it is set back to
        // show the contacts.
        content.setContactFilter(FriendContactFilter::all);
        render(*content.contactsModal(), "friend-contacts-modal" + suffix);
        EXPECT_EQ(cutTexts(content.contactsModal()), QStringList{}) << suffix.toStdString();
        content.setListPresentation(FriendReminderListPresentation::records);
        drain();
        render(*content.recordsModal(), "friend-records-modal" + suffix);
        EXPECT_EQ(cutTexts(content.recordsModal()), QStringList{}) << suffix.toStdString();
    }
}

// In the contacts modal Tab goes through the rows in their order, each row's controls in
// turn, building and scrolling to the rows below the view, and then out of the list; Backtab
// comes back the same way.
TEST_F(FriendListViewTest, TabWalksTheModalRowsInOrderIncludingThoseNotYetBuilt)
{
    for (int i = 0; i < 12; ++i) {
        client->contacts.append(
            contact(QStringLiteral("c-%1").arg(i), QStringLiteral("Friend %1").arg(i), "ACTIVE", true));
    }
    FriendRemindersContent& content = show();
    // Qt reports a focus widget only for the active window, and the loops below rely on it.
    QApplication::setActiveWindow(page.get());
    content.setListPresentation(FriendReminderListPresentation::contacts);
    drain();
    FriendReminderContactsModal* modal = content.contactsModal();
    ASSERT_TRUE(modal);
    // If each row were already built, the walk would not show that Tab builds the ones below.
    ASSERT_LT(modal->list()->builtRowCount(), 12);
    // Gives the index of the built row that contains the widget, or -1 when it lies in none. The
    // walks use -1 as the sign that focus has left the rows.
    const auto rowOf = [&](const QWidget* widget) {
        for (int index = 0; index < modal->list()->rowCount(); ++index) {
            const QWidget* row = modal->list()->rowView(index);
            if (row != nullptr && row->isAncestorOf(widget)) {
                return index;
            }
        }
        return -1;
    };
    auto* first = qobject_cast<FriendContactRow*>(modal->list()->rowView(0));
    ASSERT_TRUE(first);
    // The rows above the view go as the list scrolls down.
    const qsizetype perRow = first->buttons().size();
    first->buttons().constFirst()->setFocus(Qt::TabFocusReason);
    QList<int> rows;
    // Twelve rows of four buttons make 48 stops, so the limit of 100 is reached only if focus goes
    // round in circles.
    for (int press = 0; press < 100 && rowOf(QApplication::focusWidget()) >= 0; ++press) {
        rows << rowOf(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The list needs the event loop to scroll and build before the next key is sent.
        drain();
    }
    EXPECT_TRUE(modal->isAncestorOf(QApplication::focusWidget()));
    // Focus must go on to another control of the modal, neither staying in the list nor escaping
    // to the page behind.
    EXPECT_FALSE(modal->list()->isAncestorOf(QApplication::focusWidget()));
    ASSERT_FALSE(rows.isEmpty());
    // The indexes repeat for each control, as in 0, 0, 0, 0, 1, and so on. Sorted order means that
    // Tab did not jump back to an earlier row.
    EXPECT_TRUE(std::is_sorted(rows.cbegin(), rows.cend())) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows.constFirst(), 0);
    EXPECT_EQ(rows.constLast(), 11);
    // Row 5 stands for the middle of the list: each of its controls must be visited once, with
    // none skipped while the list scrolls.
    EXPECT_EQ(rows.count(5), perRow);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    drain();
    EXPECT_EQ(rowOf(QApplication::focusWidget()), 11);
    // Stops at the first control reached in row 0. If focus leaves the rows, the index is -1, the
    // loop ends too and the last check fails.
    for (int press = 0; press < 100 && rowOf(QApplication::focusWidget()) > 0; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        drain();
    }
    EXPECT_EQ(rowOf(QApplication::focusWidget()), 0);
}

// The contact filter chips, in the panel and in the modal, are one keyboard stop: a tab list
// named in the interface language whose selected tab is the current filter. The arrows and
// Home/End move the focus without changing the filter; Space or Return chooses.
TEST_F(FriendListViewTest, TheContactFilterChipsAreOneNamedTabListInBothLanguages)
{
    client->contacts = {contact("c-bob", "Bob", "ACTIVE", true)};
    client->requests = {incomingRequest("r-in", "Zoe")};
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        const AppCopy copy{language};
        // The page is built after the language is set, so each pass starts with a fresh page in
        // that language.
        FriendRemindersContent& content = show();
        QApplication::setActiveWindow(page.get());
        content.setContactFilter(FriendContactFilter::all);
        const QList<FriendListChip*> chips = content.contactsPanel()->chips();
        ASSERT_EQ(chips.size(), 5);
        for (FriendListChip* chip : chips) {
            // Two truth values are compared: the chip takes focus exactly when it is the first
            // one. This covers both a missing stop and a surplus one.
            EXPECT_EQ(chip->focusPolicy() != Qt::NoFocus, chip == chips[0]) << chip->text().toStdString();
        }
        const QList<AccessibleFound> lists = findAccessible(content.contactsPanel(), QAccessible::PageTabList,
                                                            copy.pick("Contact filter", "联系人筛选"));
        ASSERT_EQ(lists.size(), 1);
        EXPECT_EQ(lists.first().iface->childCount(), 5);

        chips[0]->setFocus(Qt::TabFocusReason);
        // Each step gives the key, the chip that must then have focus and the filter in force.
        // Three times Right moves from 0 to 3 with the filter still "all", and only Space makes it
        // "pending". End and Home jump to 4 and 0, and Left at 0 stays there, so the arrows do not
        // wrap round at the start.
        const struct {
            Qt::Key key;
            int focused;
            FriendContactFilter filter;
        } steps[] = {
            {Qt::Key_Right, 1, FriendContactFilter::all},    {Qt::Key_Right, 2, FriendContactFilter::all},
            {Qt::Key_Right, 3, FriendContactFilter::all},    {Qt::Key_Space, 3, FriendContactFilter::pending},
            {Qt::Key_End, 4, FriendContactFilter::pending},  {Qt::Key_Home, 0, FriendContactFilter::pending},
            {Qt::Key_Left, 0, FriendContactFilter::pending},
        };
        int at = 0;
        for (const auto& step : steps) {
            // The key goes to whatever holds the focus, so a step that loses it makes the later
            // ones fail as well.
            QTest::keyClick(QApplication::focusWidget(), step.key);
            drain();
            const QList<FriendListChip*> now = content.contactsPanel()->chips();
            EXPECT_EQ(QApplication::focusWidget(), now[step.focused]) << "step " << at;
            EXPECT_EQ(content.contactFilter(), step.filter) << "step " << at;
            ++at;
        }
        const QList<AccessibleFound> selected = findAccessible(content.contactsPanel(), QAccessible::PageTab);
        ASSERT_EQ(selected.size(), 5);
        for (int i = 0; i < 5; ++i) {
            // Focus now rests on chip 0 while the filter is chip 3, so a selected state that
            // followed the focus would be caught.
            EXPECT_EQ(selected[i].iface->state().selected, i == 3) << i;
        }
        // Leaving the group, Tab comes back to the current filter.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        drain();
        // Checked through the focus policies: once focus has left, the single stop has moved from
        // chip 0 to the current filter's chip.
        EXPECT_NE(chips[3]->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(chips[0]->focusPolicy(), Qt::NoFocus);
        content.setContactFilter(FriendContactFilter::all);
        // Destroyed before the next pass, because show() builds the new page before it lets go of
        // the old one, and the two would briefly share the store.
        page.reset();
        drain();
    }
}

} // namespace
} // namespace vellomark::test
