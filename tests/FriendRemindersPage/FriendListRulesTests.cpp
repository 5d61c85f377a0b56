/*
 * Checks the friend-list rules in two layers. The first tests feed tables of hand-built contacts
 * and records to free functions and rule classes, passing language, current time and time zone as
 * arguments so that results do not depend on the machine. The FriendListStoreTest tests run the
 * contact actions, record actions and task saver through a FriendReminderStore over the in-memory
 * client, then read from the client's lists which calls went out and with what values. Expected
 * texts are written out in English and Chinese, so a change of wording has to be made here too.
 */
#include "Core/TaskStore.h"
#include "FakeFriendReminderClient.h"
#include "FriendReminders/Core/FriendContactActions.h"
#include "FriendReminders/Core/FriendContactFilter.h"
#include "FriendReminders/Core/FriendContactRowRules.h"
#include "FriendReminders/Core/FriendReminderDateMath.h"
#include "FriendReminders/Core/FriendReminderRecordActions.h"
#include "FriendReminders/Core/FriendReminderRecordFilter.h"
#include "FriendReminders/Core/FriendReminderRecordState.h"
#include "FriendReminders/Core/FriendReminderTaskDraftFactory.h"
#include "FriendReminders/Core/FriendReminderTaskSaver.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "support/AwaitTask.h"
#include "support/FakeClock.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace vellomark::test {
namespace {

const AppCopy kEnglish{AppLanguage::English};
const AppCopy kChinese{AppLanguage::Chinese};
using Tone = FriendReminderTone;
using Rules = FriendContactRowRules;

// The direction is set after the tweak has run, so a tweak cannot change it; pass it as the
// argument instead. An empty optional stands for a connection without any direction, which the row
// rules treat differently from a known one.
FriendConnection connection(const QString& status, std::optional<QString> direction,
                            const std::function<void(FriendConnection&)>& tweak = {})
{
    FriendConnection c = contact(QStringLiteral("c"), QStringLiteral("Mia"), status, true, tweak);
    c.direction = std::move(direction);
    return c;
}

// The tweak runs last and may override any field set here. No delivery identifier is filled in, so
// a test that needs one sets it in the tweak or on the returned record.
FriendReminderRecord record(const QString& direction, const QString& status = QStringLiteral("SCHEDULED"),
                            std::optional<QString> deliveryState = std::nullopt,
                            const std::function<void(FriendReminderRecord&)>& tweak = {})
{
    FriendReminderRecord r;
    r.reminderID = QStringLiteral("rem-1");
    r.displayName = QStringLiteral("Mia");
    r.direction = direction;
    r.status = status;
    r.deliveryState = std::move(deliveryState);
    r.message = QStringLiteral("Stretch");
    // An empty std::function throws std::bad_function_call when it is called, so the default
    // argument has to be skipped.
    if (tweak) {
        tweak(r);
    }
    return r;
}

TEST(FriendContactFilterTest, FiltersCountsAndTitles)
{
    const QList<FriendConnection> contacts{contact("a", "A", "ACTIVE", true),
                                           contact("b", "B", "ACTIVE", false,
                                                   [](FriendConnection& c) {
                                                       c.theyCanRemindMe = false;
                                                       c.muted = true;
                                                   }),
                                           contact("c", "C", "ACTIVE", true)};
    // The pending filter reads this list and the other filters read the contacts. "r3" shows that
    // the status is compared without regard to case, and "r4" that an answered request is dropped,
    // so four requests give "Pending 3".
    const QList<FriendConnection> requests{incomingRequest("r1", "In"), outgoingRequest("r2", "Out"),
                                           contact("r3", "Lower", "pending", false),
                                           contact("r4", "Gone", "REJECTED", false)};
    struct Case {
        FriendContactFilter filter;
        QStringList ids;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {FriendContactFilter::all, {"a", "b", "c"}, "All 3", "全部 3"},
        {FriendContactFilter::canRemind, {"a", "c"}, "I can remind 2", "我可以提醒 2"},
        {FriendContactFilter::canRemindMe, {"a", "c"}, "Can remind me 2", "可以提醒我 2"},
        {FriendContactFilter::pending, {"r1", "r2", "r3"}, "Pending 3", "待确认 3"},
        {FriendContactFilter::muted, {"b"}, "Muted 1", "已静音 1"},
    };
    for (const Case& c : cases) {
        QStringList ids;
        for (const FriendConnection& row : friendContactFilterRows(c.filter, contacts, requests)) {
            ids << row.connectionID;
        }
        EXPECT_EQ(ids, c.ids) << toRaw(c.filter).toStdString();
        // The count comes from its own function and not from the rows above. Because it goes into
        // the title, the expected text also proves that count and rows agree.
        const qsizetype count = friendContactFilterCount(c.filter, contacts, requests);
        EXPECT_EQ(friendContactFilterTitle(c.filter, kEnglish, count), QString::fromUtf8(c.english));
        EXPECT_EQ(friendContactFilterTitle(c.filter, kChinese, count), QString::fromUtf8(c.chinese));
        // The raw name has to lead back to the same filter, so a stored or passed name keeps its
        // meaning.
        EXPECT_EQ(friendContactFilterFromRaw(toRaw(c.filter)), c.filter);
    }
    // Raw names are matched exactly: the capitalised word from the English title is not one of
    // them.
    EXPECT_FALSE(friendContactFilterFromRaw("All"));
}

TEST(FriendContactRowRulesTest, StatesBadgesWordsAndButtons)
{
    struct Case {
        const char* name;
        FriendConnection contact;
        Rules::State state;
        Rules::Badge permission;
        Rules::Badge receive;
        Rules::Badge status;
        const char* subtitle;
        Rules::Actions actions;
    };
    // Both flags are parameters because they feed different badges: the first decides the receive
    // badge, the second the status badge, and either can produce the word "Muted".
    const auto active = [](bool canRemindMe, bool muted) {
        return connection("ACTIVE", std::nullopt, [=](FriendConnection& c) {
            c.theyCanRemindMe = canRemindMe;
            c.muted = muted;
        });
    };
    // An active status wins over any direction: the third row is "active" in lower case with
    // OUTGOING and still counts as paired. For a pending contact the direction decides, and
    // "received" and "SENT" mean the same as INCOMING and OUTGOING. The last two rows fit none of
    // these: a rejected request, and a pending one without direction. They take the fallback
    // badges "Waiting", "Not paired" and "Pending", the subtitle of a paired contact, and no
    // buttons.
    const Case cases[] = {
        {"active",
         active(false, false),
         Rules::State::active,
         {"Allowed", Tone::success},
         {"Muted", Tone::secondaryText},
         {"Paired", Tone::success},
         "Paired contact",
         Rules::Actions::iconButtons},
        {"active muted",
         active(false, true),
         Rules::State::active,
         {"Allowed", Tone::success},
         {"Muted", Tone::secondaryText},
         {"Muted", Tone::secondaryText},
         "Paired contact",
         Rules::Actions::iconButtons},
        {"active, may not remind",
         connection("active", "OUTGOING", [](FriendConnection& c) { c.iCanRemindThem = false; }),
         Rules::State::active,
         {"Need confirm", Tone::warning},
         {"Allowed", Tone::success},
         {"Paired", Tone::success},
         "Paired contact",
         Rules::Actions::iconButtons},
        {"incoming",
         connection("pending", "received"),
         Rules::State::incomingRequest,
         {"Needs you", Tone::warning},
         {"Not paired", Tone::secondaryText},
         {"Review", Tone::warning},
         "Incoming pairing request",
         Rules::Actions::acceptReject},
        {"outgoing",
         connection("PENDING", "SENT"),
         Rules::State::outgoingRequest,
         {"Waiting", Tone::warning},
         {"Not paired", Tone::secondaryText},
         {"Pending", Tone::warning},
         "Waiting for confirmation",
         Rules::Actions::waitingCancel},
        {"rejected",
         connection("REJECTED", "SENT"),
         Rules::State::other,
         {"Waiting", Tone::warning},
         {"Not paired", Tone::secondaryText},
         {"Pending", Tone::warning},
         "Paired contact",
         Rules::Actions::none},
        {"pending without direction",
         connection("PENDING", std::nullopt),
         Rules::State::other,
         {"Waiting", Tone::warning},
         {"Not paired", Tone::secondaryText},
         {"Pending", Tone::warning},
         "Paired contact",
         Rules::Actions::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::state(c.contact), c.state);
        EXPECT_EQ(Rules::permissionBadge(c.contact, kEnglish), c.permission);
        EXPECT_EQ(Rules::receiveBadge(c.contact, kEnglish), c.receive);
        EXPECT_EQ(Rules::status(c.contact, kEnglish), c.status);
        EXPECT_EQ(Rules::modalSubtitle(c.contact, kEnglish), QString::fromUtf8(c.subtitle));
        // Both flags are true, so the table shows the buttons a row gets when its callbacks are
        // present. The lines after the loop take one away at a time.
        EXPECT_EQ(Rules::actions(c.contact, true, true), c.actions);
    }
    // Without its closures a request shows "-".
    EXPECT_EQ(Rules::actions(connection("PENDING", "INCOMING"), false, true), Rules::Actions::none);
    // The first flag belongs to answering an incoming request and the second to cancelling an
    // outgoing one. The flag that is still true in each check is the wrong one for its row and
    // must not bring the buttons back.
    EXPECT_EQ(Rules::actions(connection("PENDING", "OUTGOING"), true, false), Rules::Actions::none);
    EXPECT_EQ(Rules::receiveBadge(active(false, false), kChinese).title, QStringLiteral("已静音"));
    // The today cell keeps its fixed 10.
    EXPECT_EQ(Rules::todayText(
                  connection("ACTIVE", std::nullopt, [](FriendConnection& c) { c.todayReceivedCount = 3; })),
              QStringLiteral("3 / 10"));
}

TEST(FriendContactRowRulesTest, IconButtonsFollowTheFlags)
{
    const FriendConnection plain =
        connection("ACTIVE", std::nullopt, [](FriendConnection& c) { c.muted = false; });
    QStringList symbols;
    for (const Rules::IconButton& button : Rules::iconButtons(plain, false, kEnglish)) {
        symbols << button.systemImage;
    }
    // The order is part of the check: send, permission, mute, delete. The checks below index the
    // buttons by these positions.
    EXPECT_EQ(symbols, QStringList({"paperplane", "lock.open", "bell", "trash"}));
    FriendConnection muted = plain;
    muted.muted = true;
    muted.iCanRemindThem = false;
    // All three switches are now the other way round: selected, muted, and without permission to
    // remind. The lock and bell symbols show the present state, while their titles name what a
    // click will do: a closed lock offers to turn the permission on, and a crossed-out bell offers
    // to unmute.
    const QList<Rules::IconButton> buttons = Rules::iconButtons(muted, true, kChinese);
    EXPECT_EQ(buttons[0], (Rules::IconButton{"paperplane.fill", Tone::accent, "选为发送对象"}));
    EXPECT_EQ(buttons[1], (Rules::IconButton{"lock", Tone::secondaryText, "开启我提醒 TA 的权限"}));
    EXPECT_EQ(buttons[2], (Rules::IconButton{"bell.slash.fill", Tone::warning, "取消静音此联系人"}));
    EXPECT_EQ(buttons[3].title, QStringLiteral("解除联系人关系"));
}

TEST(FriendReminderRecordFilterTest, DirectionsTitlesAndEmptyTexts)
{
    // Four records, but just one on each side. "Incoming " with its trailing space matches no
    // direction, and neither does the empty one, so these two appear under "all" alone. The counts
    // by direction therefore need not add up to the total.
    const QList<FriendReminderRecord> records{record("received"), record("Incoming "), record(""),
                                              record("SENT")};
    EXPECT_EQ(friendReminderRecordFilterRecords(FriendReminderRecordFilter::all, records).size(), 4);
    const QList<FriendReminderRecord> incoming =
        friendReminderRecordFilterRecords(FriendReminderRecordFilter::incoming, records);
    // An assertion and not an expectation, because the next line would read past the end of an
    // empty list.
    ASSERT_EQ(incoming.size(), 1);
    EXPECT_EQ(incoming[0].direction, "received");
    EXPECT_EQ(friendReminderRecordFilterCount(FriendReminderRecordFilter::outgoing, records), 1);
    EXPECT_EQ(friendReminderRecordFilterTitle(FriendReminderRecordFilter::all, kEnglish, 0), "All 0");
    EXPECT_EQ(friendReminderRecordFilterTitle(FriendReminderRecordFilter::outgoing, kChinese, 12),
              "我发出 12");
    // The title prints the count it is given, without a lower limit. A negative number cannot come
    // from counting a list; it is passed to pin down that nothing is clamped.
    EXPECT_EQ(friendReminderRecordFilterTitle(FriendReminderRecordFilter::incoming, kEnglish, -2),
              "Received -2");
    EXPECT_EQ(friendReminderRecordFilterEmptyText(FriendReminderRecordFilter::all, kChinese),
              "暂无好友提醒记录");
    EXPECT_EQ(friendReminderRecordFilterEmptyText(FriendReminderRecordFilter::incoming, kEnglish),
              "No reminders received");
    EXPECT_EQ(friendReminderRecordFilterEmptyText(FriendReminderRecordFilter::outgoing, kEnglish),
              "No reminders sent");
    EXPECT_FALSE(friendReminderRecordFilterFromRaw("Incoming"));
}

TEST(FriendReminderRecordStateTest, DeliveryStateThenStatusThenPendingRule)
{
    // The fixed moment against which "due" is judged. It is passed to title() and tone(), so the
    // table gives the same result on any day.
    const QDateTime now(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);
    const auto at = [&](qint64 seconds) { return std::optional<QDateTime>(now.addSecs(seconds)); };
    struct Case {
        const char* name;
        FriendReminderRecord record;
        const char* english;
        const char* chinese;
        Tone tone;
    };
    // A pending delivery is judged by time: dueAt if there is one, otherwise scheduledAt. In the
    // first row dueAt is 11:59 and scheduledAt noon the next day, so "Waiting pickup" proves which
    // is read first. A time equal to now counts as passed, and no time at all means "Scheduled".
    // Other known delivery states decide alone, whatever the status says. Unknown ones, such as
    // FAILED or " SHOWN" with its space, leave the answer to the status, and an unknown status
    // ends as "Scheduled". EXPIRED takes its words from the status but keeps the grey tone.
    const Case cases[] = {
        {"pending, due passed wins over scheduled",
         record("INCOMING", "SCHEDULED", "pending",
                [&](auto& r) {
                    r.dueAt = at(-60);
                    r.scheduledAt = at(86'400);
                }),
         "Waiting pickup", "待接收", Tone::warning},
        {"pending, scheduled ahead",
         record("INCOMING", "SCHEDULED", "PENDING", [&](auto& r) { r.scheduledAt = at(60); }), "Scheduled",
         "待发送", Tone::accent},
        {"pending, due exactly now",
         record("INCOMING", "SCHEDULED", "PENDING", [&](auto& r) { r.dueAt = at(0); }), "Waiting pickup",
         "待接收", Tone::warning},
        {"pending without times", record("INCOMING", "SCHEDULED", "PENDING"), "Scheduled", "待发送",
         Tone::accent},
        {"needs approval", record("INCOMING", "SCHEDULED", "pending_confirmation"), "Needs approval",
         "待确认", Tone::warning},
        {"claimed", record("INCOMING", "SCHEDULED", "CLAIMED"), "Delivering", "待送达", Tone::accent},
        {"shown", record("INCOMING", "DELIVERED", "SHOWN"), "Shown", "已提醒", Tone::success},
        {"snoozed", record("INCOMING", "DELIVERED", "SNOOZED"), "Snoozed", "已稍后", Tone::warning},
        {"added", record("INCOMING", "DELIVERED", "ADDED_TO_TODAY"), "Added", "已加入", Tone::success},
        {"dismissed", record("INCOMING", "DELIVERED", "DISMISSED"), "Dismissed", "已知道", Tone::success},
        {"rejected", record("INCOMING", "DELIVERED", "REJECTED"), "Rejected", "已拒绝", Tone::secondaryText},
        {"skipped", record("INCOMING", "DELIVERED", "SKIPPED"), "Skipped", "已跳过", Tone::warning},
        {"cancelled delivery", record("INCOMING", "DELIVERED", "CANCELLED"), "Cancelled", "已撤回",
         Tone::secondaryText},
        {"expired delivery, scheduled", record("INCOMING", "SCHEDULED", "EXPIRED"), "Scheduled", "待发送",
         Tone::secondaryText},
        {"expired delivery, expired", record("INCOMING", "EXPIRED", "EXPIRED"), "Expired", "已过期",
         Tone::secondaryText},
        {"unknown delivery, delivered", record("INCOMING", "DELIVERED", "FAILED"), "Delivered", "已送达",
         Tone::success},
        {"unknown delivery, cancelled", record("INCOMING", "cancelled", "FAILED"), "Cancelled", "已撤回",
         Tone::secondaryText},
        {"spaces are not trimmed", record("INCOMING", "DELIVERED", " SHOWN"), "Delivered", "已送达",
         Tone::success},
        {"no delivery, scheduled", record("OUTGOING", "SCHEDULED"), "Scheduled", "待发送", Tone::accent},
        {"unknown status", record("OUTGOING", "WHATEVER"), "Scheduled", "待发送", Tone::accent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FriendReminderRecordState::title(c.record, kEnglish, now), QString::fromUtf8(c.english));
        EXPECT_EQ(FriendReminderRecordState::title(c.record, kChinese, now), QString::fromUtf8(c.chinese));
        // The tone is checked apart from the title because the two can differ: "Scheduled" comes
        // with the accent tone normally, but with the secondary one when the delivery has expired.
        EXPECT_EQ(FriendReminderRecordState::tone(c.record, now), c.tone);
    }
}

TEST(FriendReminderRecordStateTest, ActionOfARow)
{
    using Action = FriendReminderRecordAction;
    // Accepting and rejecting address a delivery, so the row offers them if there is an identifier
    // to send. The second check below has the same state without one and falls back to adding the
    // task.
    const auto withDelivery = [](FriendReminderRecord& r) { r.deliveryID = QStringLiteral("d-1"); };
    EXPECT_EQ(friendReminderRecordAction(
                  record("INCOMING", "SCHEDULED", "pending_confirmation", withDelivery), false),
              Action::acceptReject);
    EXPECT_EQ(friendReminderRecordAction(record("INCOMING", "SCHEDULED", "PENDING_CONFIRMATION"), false),
              Action::addToToday);
    // The second argument says whether a task for this reminder already exists. It turns the
    // button into a mark that it was added.
    EXPECT_EQ(friendReminderRecordAction(record("received"), true), Action::addedToToday);
    // Withdrawing is offered while an outgoing reminder is still scheduled, and the status is
    // again compared without regard to case. Once it is delivered there is nothing left to take
    // back.
    EXPECT_EQ(friendReminderRecordAction(record("sent", "scheduled"), false), Action::withdraw);
    EXPECT_EQ(friendReminderRecordAction(record("OUTGOING", "DELIVERED"), false), Action::none);
    // Without a known direction there is no action, even for a scheduled reminder: the row belongs
    // to neither side.
    EXPECT_EQ(friendReminderRecordAction(record("", "SCHEDULED"), false), Action::none);
}

TEST(FriendReminderDateMathTest, ShortDateTimeInFixedZones)
{
    struct Case {
        const char* zone;
        QDateTime now;
        std::optional<QDateTime> date;
        const char* english;
        const char* chinese;
    };
    const QDateTime noonUtc(QDate(2026, 3, 8), QTime(12, 0), Qt::UTC);
    // "Today" and "Tomorrow" depend on the calendar day in the given zone, not on the hours
    // between: 00:00 is twelve hours back and still today. Yesterday has no word of its own and
    // gets the plain date, and the year is left out, so 2025-12-31 reads "12-31". In the last two
    // rows now is converted as well: noon UTC is 20:00 on the 8th in Shanghai and 08:00 on the 8th
    // in New York, which makes the same instant tomorrow in one and today in the other.
    const Case cases[] = {
        {"UTC", noonUtc, std::nullopt, "-", "-"},
        {"UTC", noonUtc, QDateTime(QDate(2026, 3, 8), QTime(9, 5), Qt::UTC), "Today 09:05", "今天 09:05"},
        {"UTC", noonUtc, QDateTime(QDate(2026, 3, 8), QTime(0, 0), Qt::UTC), "Today 00:00", "今天 00:00"},
        {"UTC", noonUtc, QDateTime(QDate(2026, 3, 9), QTime(23, 59), Qt::UTC), "Tomorrow 23:59",
         "明天 23:59"},
        {"UTC", noonUtc, QDateTime(QDate(2026, 3, 7), QTime(23, 59), Qt::UTC), "03-07 23:59", "03-07 23:59"},
        {"UTC", noonUtc, QDateTime(QDate(2025, 12, 31), QTime(14, 0), Qt::UTC), "12-31 14:00", "12-31 14:00"},
        // 01:30 UTC on the 9th is 09:30 on the 9th in Shanghai, and 21:30 on the 8th in New York
        // (summer time began there that morning).
        {"Asia/Shanghai", noonUtc, QDateTime(QDate(2026, 3, 9), QTime(1, 30), Qt::UTC), "Tomorrow 09:30",
         "明天 09:30"},
        {"America/New_York", noonUtc, QDateTime(QDate(2026, 3, 9), QTime(1, 30), Qt::UTC), "Today 21:30",
         "今天 21:30"},
    };
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        // Named zones need time-zone data on the machine. Without it the test stops here with the
        // zone's name and does not go on to report misleading times.
        ASSERT_TRUE(zone.isValid()) << c.zone;
        EXPECT_EQ(FriendReminderDateMath::shortDateTime(c.date, kEnglish, c.now, zone),
                  QString::fromUtf8(c.english));
        EXPECT_EQ(FriendReminderDateMath::shortDateTime(c.date, kChinese, c.now, zone),
                  QString::fromUtf8(c.chinese));
    }
}

TEST(FriendReminderTaskDraftFactoryTest, TitleDetailAndCuts)
{
    const QDateTime now(QDate(2026, 3, 8), QTime(12, 0), Qt::UTC);
    FriendReminderRecord blank = record("INCOMING");
    // White space alone counts as no message: the title falls back to the general words, and the
    // detail keeps its heading with nothing after it.
    blank.message = QStringLiteral("  \n ");
    blank.reminderID = QStringLiteral(" rem-9 ");
    TodoTask draft = FriendReminderTaskDraftFactory::makeTask(blank, kEnglish, now);
    EXPECT_EQ(draft.title, "Friend reminder");
    EXPECT_EQ(draft.detail, "Friend reminder from Mia\nOriginal reminder: ");
    // The draft keeps the identifier as it came, spaces included. Trimming happens later, when
    // FriendReminderTaskSaver stores the task.
    EXPECT_EQ(draft.sourceKey, " rem-9 ");
    EXPECT_EQ(draft.source, TodoTaskSource::FriendReminder);
    EXPECT_EQ(draft.priority, TodoTaskPriority::Medium);
    EXPECT_FALSE(draft.dueAt);
    EXPECT_EQ(draft.createdAt, now);
    draft = FriendReminderTaskDraftFactory::makeTask(blank, kChinese, now);
    EXPECT_EQ(draft.title, "好友提醒");
    EXPECT_EQ(draft.detail, "来自 Mia 的好友提醒\n原提醒：");

    FriendReminderRecord longOne = record("INCOMING");
    // The white space around the 190 letters must not count towards the limits: the title is the
    // first 80 letters, with no blank in front.
    longOne.message = QStringLiteral("\n ") + QString(190, QLatin1Char('x')) + QStringLiteral(" \n");
    draft = FriendReminderTaskDraftFactory::makeTask(longOne, kEnglish, now);
    EXPECT_EQ(draft.title, QString(80, QLatin1Char('x')));
    // 44 characters of heading, then 156 of the message: cut inside it, nothing added.
    ASSERT_TRUE(draft.detail);
    EXPECT_EQ(draft.detail->size(), 200);
    EXPECT_TRUE(draft.detail->endsWith(QString(10, QLatin1Char('x'))));
    FriendReminderRecord emoji = record("INCOMING");
    // The thumb with its skin tone is two code points and four UTF-16 units, but one character to
    // a reader. The title is 83 units long and still within its 80 characters; "z" would be the
    // 81st and is cut. A cut by units would split the emoji.
    emoji.message = QString(79, QLatin1Char('y')) + QStringLiteral("👍🏽z");
    EXPECT_EQ(FriendReminderTaskDraftFactory::makeTask(emoji, kEnglish, now).title,
              QString(79, QLatin1Char('y')) + QStringLiteral("👍🏽"));
}

class FriendListStoreTest : public ::testing::Test {
protected:
    // Declared before the store, which is built from it: members are initialised in the order of
    // declaration. The test keeps its own pointer so that it can look into the client afterwards.
    std::shared_ptr<FakeFriendReminderClient> client = std::make_shared<FakeFriendReminderClient>();
    FriendReminderStore store{client, PrivacyLogger{}};
};

TEST_F(FriendListStoreTest, ContactActionsSendOneChangeEach)
{
    const FriendConnection mia =
        contact("c-mia", "Mia", "ACTIVE", true, [](FriendConnection& c) { c.muted = true; });
    // Each action is awaited to its end before the next begins, so the entries in
    // permissionUpdates are in the order of these calls.
    awaitTask(FriendContactActions::toggleCanRemind(&store, mia));
    awaitTask(FriendContactActions::toggleMuted(&store, mia));
    ASSERT_EQ(client->permissionUpdates.size(), 2);
    // Comparing the optional with false needs a value that is present and false. EXPECT_FALSE on
    // the next lines tests something else: that there is no value, so the two other permissions
    // were not sent. Mia starts with both flags true, hence false in both updates.
    EXPECT_EQ(client->permissionUpdates[0].iCanRemindThem, false);
    EXPECT_FALSE(client->permissionUpdates[0].theyCanRemindMe);
    EXPECT_FALSE(client->permissionUpdates[0].muted);
    EXPECT_FALSE(client->permissionUpdates[1].iCanRemindThem);
    EXPECT_EQ(client->permissionUpdates[1].muted, false);

    awaitTask(FriendContactActions::deleteContact(&store, mia));
    awaitTask(FriendContactActions::accept(&store, incomingRequest("r-1", "In")));
    awaitTask(FriendContactActions::reject(&store, incomingRequest("r-2", "In")));
    awaitTask(FriendContactActions::cancel(&store, outgoingRequest("r-3", "Out")));
    for (const char* call : {"deleteContact", "acceptRequest", "rejectRequest", "cancelRequest"}) {
        EXPECT_EQ(client->count(call), 1) << call;
    }
    // A store that is gone makes an action do nothing.
    awaitTask(FriendContactActions::deleteContact(nullptr, mia));
    EXPECT_EQ(client->count("deleteContact"), 1);

    // Toggling removes the contact if it is in the set and adds it if it is not; "x" stays in both
    // cases.
    EXPECT_EQ(FriendContactActions::toggledSelection({"c-mia", "x"}, mia), QSet<QString>({"x"}));
    EXPECT_EQ(FriendContactActions::toggledSelection({"x"}, mia), QSet<QString>({"x", "c-mia"}));
}

TEST_F(FriendListStoreTest, AcceptReportsPollsAndFliesOnlyForItsReminder)
{
    FriendReminderRecord waiting =
        record("INCOMING", "SCHEDULED", "PENDING_CONFIRMATION", [](FriendReminderRecord& r) {
            r.deliveryID = QStringLiteral("d-1");
            r.reminderID = QStringLiteral("rem-1");
        });
    QList<FriendReminderRecord> flown;
    // Kept in a named variable on purpose: a coroutine lambda reads its captures from the closure
    // object, which has to outlive each call that uses it.
    const FriendDeliveryFlightRequest flight =
        [&flown](FriendReminderRecord delivery) -> QCoro::Task<ReminderScheduleOutcome> {
        flown.append(delivery);
        co_return ReminderScheduleOutcome::shown();
    };
    // The poll after the first accept brings a delivery for a different reminder. It must not fly,
    // because the click was meant for "rem-1".
    FriendReminderRecord other = waiting;
    other.reminderID = QStringLiteral("rem-2");
    other.deliveryID = QStringLiteral("d-2");
    client->dueDeliveries = {other};
    awaitTask(FriendReminderRecordActions::accept(&store, waiting, flight));
    ASSERT_EQ(client->deliveryActions.size(), 1);
    EXPECT_EQ(client->deliveryActions[0].deliveryID, "d-1");
    EXPECT_EQ(client->deliveryActions[0].action, FriendReminderDeliveryAction::Accepted);
    EXPECT_EQ(client->count("fetchDueDeliveries"), 1);
    EXPECT_TRUE(flown.isEmpty());

    FriendReminderRecord due = waiting;
    due.deliveryState = QStringLiteral("CLAIMED");
    // Now the poll has both deliveries. One flight is expected, and its state "CLAIMED" shows that
    // the polled copy is flown, not the row's older record, which still says PENDING_CONFIRMATION.
    client->dueDeliveries = {other, due};
    awaitTask(FriendReminderRecordActions::accept(&store, waiting, flight));
    ASSERT_EQ(flown.size(), 1);
    EXPECT_EQ(flown[0].deliveryState, "CLAIMED");
    // Each click sends its own event identifier.
    EXPECT_NE(client->deliveryActions[0].clientEventID, client->deliveryActions[1].clientEventID);

    awaitTask(FriendReminderRecordActions::reject(&store, waiting));
    EXPECT_EQ(client->deliveryActions.last().action, FriendReminderDeliveryAction::Rejected);
    // Still the two polls of the two accepts: a rejection has nothing to fetch afterwards.
    EXPECT_EQ(client->count("fetchDueDeliveries"), 2);

    awaitTask(FriendReminderRecordActions::withdraw(&store, record("OUTGOING")));
    // Withdrawing sends the reminder's identifier, here the one that record() fills in, while
    // accepting and rejecting send the delivery's.
    EXPECT_EQ(client->cancelledReminders, QStringList({"rem-1"}));
}

TEST_F(FriendListStoreTest, SavingAReminderAddsOneTaskAndReportsIt)
{
    FakeClock clock{QDateTime(QDate(2026, 3, 8), QTime(12, 0), Qt::UTC)};
    TaskStore tasks{TodoTaskList{}};
    int flights = 0;
    QString flightReason;
    ReminderScheduleOptions flightOptions;
    // The last service is the flight. It records its reason and options by reference, so these
    // variables have to be declared before it and stay alive as long as the services are used.
    FriendReminderTaskServices services{&tasks, nullptr, &clock,
                                        [&](TodoTask, QString reason, ReminderScheduleOptions options)
                                            -> QCoro::Task<ReminderScheduleOutcome> {
                                            ++flights;
                                            flightReason = reason;
                                            flightOptions = options;
                                            co_return ReminderScheduleOutcome::shown();
                                        }};
    // The state is in lower case and the identifier has white space around it. Both must still be
    // recognised: the first for the report, the second for the key under which the task is stored.
    FriendReminderRecord shown = record("INCOMING", "DELIVERED", "shown", [](FriendReminderRecord& r) {
        r.reminderID = QStringLiteral("  rem-7 \n");
        r.deliveryID = QStringLiteral("d-7");
    });
    const EditedTask edited{QStringLiteral("Call Mia"), QStringLiteral("notes"), TodoTaskPriority::High,
                            clock.now().addSecs(3600)};
    using Result = FriendReminderTaskSaver::Result;
    // One save has three effects, checked in turn: a task with the edited values and the trimmed
    // key "rem-7", one AddedToToday report because the delivery was shown and has an identifier,
    // and one flight. save() returns a plain result, so there is nothing to await; the report has
    // reached the client by the time it returns.
    EXPECT_EQ(FriendReminderTaskSaver::save(shown, edited, services, &store), Result::added);
    ASSERT_EQ(tasks.tasks().size(), 1);
    const TodoTask& task = tasks.tasks()[0];
    EXPECT_EQ(task.title, "Call Mia");
    EXPECT_EQ(task.priority, TodoTaskPriority::High);
    EXPECT_EQ(task.dueAt, clock.now().addSecs(3600));
    EXPECT_EQ(task.sourceKey, "rem-7");
    EXPECT_EQ(task.source, TodoTaskSource::FriendReminder);
    EXPECT_EQ(task.status, TodoTaskStatus::Todo);
    ASSERT_EQ(client->deliveryActions.size(), 1);
    EXPECT_EQ(client->deliveryActions[0].action, FriendReminderDeliveryAction::AddedToToday);
    EXPECT_EQ(flights, 1);
    EXPECT_EQ(flightReason, "task_confirmed");
    EXPECT_EQ(flightOptions, ReminderScheduleOptions{});
    EXPECT_TRUE(FriendReminderTaskSaver::isAddedToToday(tasks, shown));

    // Again, or after the task was deleted: nothing is stored, sent or flown.
    EXPECT_EQ(FriendReminderTaskSaver::save(shown, edited, services, &store), Result::alreadyAdded);
    // Deletion sets a time on the task and leaves it in the list. The saver has to find it there,
    // otherwise a reminder the user has removed could be added again.
    TodoTaskList deleted = tasks.tasks();
    deleted[0].deletedAt = clock.now();
    tasks.setTasks(deleted);
    FriendReminderRecord sameTrimmed = shown;
    // The same reminder spelt without white space. It is matched by the trimmed key, so the two
    // spellings cannot make two tasks.
    sameTrimmed.reminderID = QStringLiteral("rem-7");
    EXPECT_EQ(FriendReminderTaskSaver::save(sameTrimmed, edited, services, &store), Result::alreadyAdded);
    EXPECT_EQ(tasks.tasks().size(), 1);
    EXPECT_EQ(client->deliveryActions.size(), 1);
    EXPECT_EQ(flights, 1);

    // A blank identifier adds nothing.
    FriendReminderRecord blank = shown;
    blank.reminderID = QStringLiteral(" \t");
    EXPECT_EQ(FriendReminderTaskSaver::save(blank, edited, services, &store), Result::noIdentifier);
    EXPECT_EQ(tasks.tasks().size(), 1);

    // Shown without a delivery identifier, or in another state: no report, still a flight.
    for (const std::optional<QString>& state :
         {std::optional<QString>(QStringLiteral("SHOWN")), std::optional<QString>(QStringLiteral("PENDING")),
          std::optional<QString>()}) {
        FriendReminderRecord next = record("INCOMING", "DELIVERED", state);
        // A fresh identifier for each round, since the duplicate check would otherwise answer
        // alreadyAdded.
        next.reminderID = QUuid::createUuid().toString();
        // Each round lacks something else: SHOWN has no delivery identifier, PENDING has one but
        // the wrong state, and the last has neither. So both conditions are needed for a report.
        if (state && *state == QLatin1String("PENDING")) {
            next.deliveryID = QStringLiteral("d-9");
        }
        EXPECT_EQ(FriendReminderTaskSaver::save(next, edited, services, &store), Result::added);
    }
    EXPECT_EQ(client->deliveryActions.size(), 1);
    // One flight from the first save and three from the loop; the refused saves in between added
    // none.
    EXPECT_EQ(flights, 4);
}

} // namespace
} // namespace vellomark::test
