/*
 * Checks the rules behind the friend page as plain functions: values go in, a result comes out,
 * and no client, store or clock object is created. Language, current time and time zone are passed
 * as arguments, so results do not hang on the machine's own settings. Many tests are tables of
 * inputs with expected results, run through one loop that often prints the case's name or input on
 * failure. The edges of each rule are the main content of those tables, so a changed limit or text
 * has to be changed here too.
 */
#include "Core/AppCopy.h"
#include "FriendPageTestSupport.h"
#include "FriendReminders/Core/FriendAvatarRules.h"
#include "FriendReminders/Core/FriendLimitStepperRules.h"
#include "FriendReminders/Core/FriendQuietHoursRules.h"
#include "FriendReminders/Core/FriendReminderComposerLimits.h"
#include "FriendReminders/Core/FriendReminderDateMath.h"
#include "FriendReminders/Core/FriendReminderDisplayError.h"
#include "FriendReminders/Core/FriendReminderRecipientPolicy.h"
#include "FriendReminders/Core/FriendRemindersPageRules.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/Service/HTTPFriendReminderClient.h"

#include <gtest/gtest.h>

namespace vellomark::test {
namespace {

const AppCopy kEnglish{AppLanguage::English};
const AppCopy kChinese{AppLanguage::Chinese};

TEST(FriendReminderDisplayErrorTest, EveryCodeHasBothTexts)
{
    const QString codes[] = {"friend_request_cannot_add_self",
                             "friend_invite_code_invalid",
                             "friend_invite_profile_unavailable",
                             "friend_requester_profile_unavailable",
                             "friend_nickname_invalid",
                             "friend_invite_preview_rate_limited",
                             "friend_invite_preview_unavailable",
                             "friend_invite_preview_required",
                             "friend_connection_exists",
                             "friend_connection_not_active",
                             "friend_request_not_pending",
                             "friend_reminder_not_cancellable",
                             "friend_reminder_delivery_action_invalid",
                             "friend_reminder_request_invalid",
                             "friend_reminder_request_failed",
                             "friend_reminder_service_not_ready"};
    // Collects the English texts so that two codes sharing one text are noticed: 16 codes must
    // give 16 different entries.
    QSet<QString> english;
    for (const QString& code : codes) {
        const QString en = friendReminderDisplayError(code, kEnglish);
        const QString zh = friendReminderDisplayError(code, kChinese);
        // A text the function does not know comes back unchanged, so getting the code itself back
        // means it has no entry in that language.
        EXPECT_NE(en, code);
        EXPECT_NE(zh, code);
        EXPECT_NE(en, zh);
        english.insert(en);
    }
    EXPECT_EQ(english.size(), std::size(codes));
    EXPECT_EQ(friendReminderDisplayError("friend_nickname_invalid", kEnglish),
              QString::fromUtf8("Nickname must contain 1\u201340 visible characters."));
    EXPECT_EQ(friendReminderDisplayError("friend_request_cannot_add_self", kChinese),
              QString::fromUtf8("不能添加自己，请输入对方的邀请码。"));
}

TEST(FriendReminderDisplayErrorTest, UnknownTextsShowAsTheyStand)
{
    // The client sorts the backend's words; here a text that is not a code is the backend's
    // own message for people, whatever it says.
    const QString texts[] = {"HTTP/1.1 500 INTERNAL SERVER ERROR",
                             "The Service Is Not Ready yet",
                             " friend_invite_code_invalid",
                             "FRIEND_INVITE_CODE_INVALID",
                             "Choose at least one contact.",
                             "Some other server text",
                             ""};
    // Codes match exactly: a leading space or capital letters are enough to make a code plain
    // text. "Choose at least one contact." is also the English text of a known code, yet as input
    // it is not turned into Chinese.
    for (const QString& text : texts) {
        EXPECT_EQ(friendReminderDisplayError(text, kEnglish), text) << text.toStdString();
        EXPECT_EQ(friendReminderDisplayError(text, kChinese), text) << text.toStdString();
    }
    // The exact code is translated, while the similar words "The Service Is Not Ready yet" in the
    // table above pass through untouched.
    EXPECT_EQ(friendReminderDisplayError("friend_reminder_service_not_ready", kEnglish),
              "Friend reminders are not synced. Try again after the backend is ready.");
    EXPECT_EQ(friendReminderDisplayError("friend_reminder_service_not_ready", kChinese),
              QString::fromUtf8("好友提醒暂未同步，请等待后端就绪后重试。"));
}

TEST(FriendReminderDisplayErrorTest, TheStoresAndTheClientsOwnCodesShowInBothLanguages)
{
    // The codes are taken from the constants of the store and the client, not copied as strings,
    // so the test follows whatever values those constants hold.
    const struct {
        QString code;
        QString english;
        QString chinese;
    } cases[] = {
        {FriendReminderStore::kInviteCodeRequired, "Invite code is required.", "请输入邀请码。"},
        {FriendReminderStore::kChooseContact, "Choose at least one contact.", "请至少选择一位联系人。"},
        {FriendReminderStore::kMessageRequired, "Reminder message is required.", "请输入提醒内容。"},
        {HTTPFriendReminderClient::kInvalidItemURLCode, "Friend reminder URL is invalid.",
         "好友提醒地址无效。"},
        {HTTPFriendReminderClient::kInvalidRemindersURLCode, "Friend reminders URL is invalid.",
         "好友提醒列表地址无效。"},
        {HTTPFriendReminderClient::kInvalidDeliveriesURLCode, "Friend reminder deliveries URL is invalid.",
         "好友提醒送达地址无效。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(friendReminderDisplayError(c.code, kEnglish), c.english);
        EXPECT_EQ(friendReminderDisplayError(c.code, kChinese), c.chinese);
    }
}

TEST(FriendReminderDisplayErrorTest, FailedExchangesAndAMissingSessionAreSentences)
{
    const QString codes[] = {"backend_unreachable", "backend_timed_out", "backend_session_refused",
                             "backend_unavailable", "backend_session_missing"};
    for (const QString& code : codes) {
        const QString en = friendReminderDisplayError(code, kEnglish);
        const QString zh = friendReminderDisplayError(code, kChinese);
        // Checking with contains() is stricter than comparing for inequality: a sentence that
        // merely wraps the raw code would fail as well.
        EXPECT_FALSE(en.contains(code)) << code.toStdString();
        EXPECT_FALSE(zh.contains(code)) << code.toStdString();
        EXPECT_NE(en, zh) << code.toStdString();
    }
    // Without a session the page says so and names the command that stores one.
    const QString command =
        "secret-tool store --label=\"Vellomark backend session\" service com.zevk.Vellomark "
        "account backend_authorization.v1";
    // The command must appear whole and untranslated in both languages. The word "unavailable" is
    // ruled out so that a missing session does not read like a backend that is down.
    for (const AppCopy& copy : {kEnglish, kChinese}) {
        const QString shown = friendReminderDisplayError("backend_session_missing", copy);
        EXPECT_TRUE(shown.contains(command)) << shown.toStdString();
        EXPECT_FALSE(shown.contains("unavailable", Qt::CaseInsensitive)) << shown.toStdString();
    }
}

TEST(FriendReminderRecipientPolicyTest, EligibleAndAddable)
{
    // Each contact differs in one respect that might matter. Status is compared without regard to
    // case, so "ACTIVE", "active" and "Active" all pass, while PENDING and DELETED do not. A false
    // fourth argument excludes "c", but being muted ("b") or theyCanRemindMe being false ("e")
    // excludes nobody.
    const QList<FriendConnection> contacts = {
        contact("a", "Ann", "ACTIVE", true),
        contact("b", "Bob", "active", true, [](FriendConnection& c) { c.muted = true; }),
        contact("c", "Cy", "ACTIVE", false),
        contact("d", "Di", "PENDING", true),
        contact("e", "Ed", "Active", true, [](FriendConnection& c) { c.theyCanRemindMe = false; }),
        contact("f", "Fa", "DELETED", true),
    };
    const auto ids = [](const QList<FriendConnection>& list) {
        QStringList out;
        for (const FriendConnection& c : list) {
            out << c.connectionID;
        }
        return out;
    };
    const QList<FriendConnection> eligible = FriendReminderRecipientPolicy::eligibleContacts(contacts);
    EXPECT_EQ(ids(eligible), QStringList({"a", "b", "e"}));
    // Contacts already chosen are taken out and the rest keep their order: a, b, e without b
    // leaves a, e.
    EXPECT_EQ(ids(FriendReminderRecipientPolicy::addableContacts(eligible, {"b"})), QStringList({"a", "e"}));
    EXPECT_TRUE(FriendReminderRecipientPolicy::addableContacts(eligible, {"a", "b", "e"}).isEmpty());
    EXPECT_TRUE(FriendReminderRecipientPolicy::eligibleContacts({}).isEmpty());
}

// Turns Berlin wall-clock time into UTC, so the tables read in local time while the functions are
// given and compared with instants. 20:00 on 10 June 2026 becomes 18:00 UTC, because summer time
// is two hours ahead.
QDateTime berlin(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone("Europe/Berlin"))
        .toUTC();
}

TEST(FriendReminderDateMathTest, QuickTimesInFixedZones)
{
    const QTimeZone zone("Europe/Berlin");
    // tonight is 20:00 local time while that is still ahead, otherwise one hour from now: 19:59:59
    // gives 20:00, exactly 20:00 gives 21:00, and 23:30 gives 00:30 on the next date. tomorrow is
    // 09:00 on the local date reached 24 hours from now, so 00:10 on 11 June gives 12 June.
    struct Case {
        const char* name;
        QDateTime now;
        QDateTime tonight;
        QDateTime tomorrow;
    } cases[] = {
        {"evening ahead", berlin(2026, 6, 10, 19, 59, 59), berlin(2026, 6, 10, 20, 0),
         berlin(2026, 6, 11, 9, 0)},
        {"exactly 20:00", berlin(2026, 6, 10, 20, 0), berlin(2026, 6, 10, 21, 0), berlin(2026, 6, 11, 9, 0)},
        {"late evening", berlin(2026, 6, 10, 23, 30), berlin(2026, 6, 11, 0, 30), berlin(2026, 6, 11, 9, 0)},
        {"just after midnight", berlin(2026, 6, 11, 0, 10), berlin(2026, 6, 11, 20, 0),
         berlin(2026, 6, 12, 9, 0)},
        // The next day has 23 hours: 24 hours ahead is already two calendar days later.
        {"before spring forward", berlin(2026, 3, 28, 23, 30), berlin(2026, 3, 29, 0, 30),
         berlin(2026, 3, 30, 9, 0)},
        {"spring forward day", berlin(2026, 3, 29, 10, 0), berlin(2026, 3, 29, 20, 0),
         berlin(2026, 3, 30, 9, 0)},
        // The next day has 25 hours.
        {"before fall back", berlin(2026, 10, 24, 23, 30), berlin(2026, 10, 25, 0, 30),
         berlin(2026, 10, 25, 9, 0)},
    };
    // The clock changes show that 24 real hours are added, not one calendar day. From 23:30 on 28
    // March they lead to 00:30 on 30 March, hence 09:00 on the 30th. From 23:30 on 24 October they
    // lead only to 22:30 on 25 October, hence 09:00 on the 25th.
    for (const Case& c : cases) {
        EXPECT_EQ(FriendReminderDateMath::tonight(c.now, zone), c.tonight) << c.name;
        EXPECT_EQ(FriendReminderDateMath::tomorrowMorning(c.now, zone), c.tomorrow) << c.name;
    }
    // The same instant in another zone gives that zone's evening.
    const QDateTime now = QDateTime(QDate(2026, 6, 10), QTime(10, 0), Qt::UTC);
    // 10:00 UTC is 18:00 in Shanghai, so 20:00 there is two hours away, at 12:00 UTC. In Berlin
    // the same instant would give 18:00 UTC.
    EXPECT_EQ(FriendReminderDateMath::tonight(now, QTimeZone("Asia/Shanghai")),
              QDateTime(QDate(2026, 6, 10), QTime(12, 0), Qt::UTC));
}

TEST(FriendReminderComposerLimitsTest, CountsWhatTheUserSees)
{
    // One visible character made of three emoji joined by two zero-width joiners, which takes 8
    // UTF-16 units in a QString. Counting with size() would make 160 of them 1,280 and pass the
    // limit at the 21st.
    const QString emoji = QString::fromUtf8("👩‍👩‍👧");
    struct Case {
        QString message;
        qsizetype length;
        bool over;
    } cases[] = {
        {"", 0, false},
        {QString(160, 'a'), 160, false},
        {QString(161, 'a'), 161, true},
        {emoji.repeated(160), 160, false},
        {emoji.repeated(161), 161, true},
        {QString::fromUtf8("提交方案").repeated(40), 160, false},
    };
    // The limit itself is allowed: 160 visible characters are not over, 161 are, whether they are
    // letters, emoji or Chinese text.
    for (const Case& c : cases) {
        EXPECT_EQ(FriendReminderComposerLimits::messageLength(c.message), c.length);
        EXPECT_EQ(FriendReminderComposerLimits::isOverLimit(c.message), c.over);
    }
    EXPECT_EQ(FriendReminderComposerLimits::counterText(emoji.repeated(3)), "3 / 160");
}

TEST(FriendRemindersPageRulesTest, CanSendReminder)
{
    // Starts from the shared test profile and sets only the two counts, so a case's result depends
    // on nothing else in the profile.
    const auto withCounts = [](qint64 sent, qint64 limit) {
        FriendReminderProfile p = profile();
        p.todaySentCount = sent;
        p.dailySendLimit = limit;
        return std::optional<FriendReminderProfile>(p);
    };
    struct Case {
        const char* name;
        std::optional<FriendReminderProfile> profile;
        qsizetype recipients;
        QString message;
        bool sending;
        bool expected;
    } cases[] = {
        {"fits", withCounts(18, 20), 2, "Tea", false, true},
        {"over the limit", withCounts(18, 20), 3, "Tea", false, false},
        {"negative sent counts as 0", withCounts(-5, 2), 2, "Tea", false, true},
        {"limit 0", withCounts(0, 0), 1, "Tea", false, false},
        {"no recipients", withCounts(0, 20), 0, "Tea", false, false},
        {"blank message", withCounts(0, 20), 1, " \n\t ", false, false},
        {"sending", withCounts(0, 20), 1, "Tea", true, false},
        {"no profile: limit 20", std::nullopt, 20, "Tea", false, true},
        {"no profile: 21 too many", std::nullopt, 21, "Tea", false, false},
    };
    // Today's sent count plus the recipients may reach the daily limit but not pass it: 18 + 2
    // fits into 20, 18 + 3 does not. A limit of 0 means no sending, not unlimited sending. Without
    // a profile the count is 0 and the limit 20, so 20 recipients pass and 21 fail. A message of
    // white space alone, an empty selection or a send already running refuses whatever the counts
    // are.
    for (const Case& c : cases) {
        EXPECT_EQ(FriendRemindersPageRules::canSendReminder(c.profile, c.recipients, c.message, c.sending),
                  c.expected)
            << c.name;
    }
}

TEST(FriendRemindersPageRulesTest, TopRowHeight)
{
    FriendReminderProfile named = profile();
    named.nickname = "Alice";
    FriendReminderProfile blank = profile();
    blank.nickname = "  ";
    // The height is not a sum of one fixed amount per flag: the last flag adds 42 on its own (244
    // to 286) but 48 when the other is set too (310 to 358). A nickname of spaces counts as none
    // and adds 42 (358 to 400), and so does a missing profile (244 to 286).
    EXPECT_EQ(FriendRemindersPageRules::topRowHeight(named, false, false), 244);
    EXPECT_EQ(FriendRemindersPageRules::topRowHeight(named, false, true), 286);
    EXPECT_EQ(FriendRemindersPageRules::topRowHeight(named, true, false), 310);
    EXPECT_EQ(FriendRemindersPageRules::topRowHeight(named, true, true), 358);
    EXPECT_EQ(FriendRemindersPageRules::topRowHeight(blank, true, true), 400);
    EXPECT_EQ(FriendRemindersPageRules::topRowHeight(std::nullopt, false, false), 286);
}

TEST(FriendRemindersPageRulesTest, DefaultSelection)
{
    const QList<FriendConnection> contacts = {
        contact("p", "Pending", "PENDING", true), contact("a", "Ann", "ACTIVE", true),
        contact("b", "Bob", "ACTIVE", true), contact("n", "No", "ACTIVE", false)};
    // With no earlier choice the first eligible contact is taken. "p" stands first in the list but
    // is pending, so the choice falls on "a".
    EXPECT_EQ(FriendRemindersPageRules::defaultSelection(contacts, {}), QSet<QString>({"a"}));
    // Earlier choices stay as long as they are eligible: "gone" is no longer in the list and "n"
    // may not be reminded, so "b" remains and no default is added to it.
    EXPECT_EQ(FriendRemindersPageRules::defaultSelection(contacts, {"b", "gone", "n"}), QSet<QString>({"b"}));
    // When no earlier choice survives, the result is the same as for an empty one; with no
    // eligible contact at all, as in the next check, it stays empty.
    EXPECT_EQ(FriendRemindersPageRules::defaultSelection(contacts, {"gone"}), QSet<QString>({"a"}));
    EXPECT_TRUE(FriendRemindersPageRules::defaultSelection({contacts[0], contacts[3]}, {"n"}).isEmpty());
    // The chosen ones come out in the store's order, never an ineligible one.
    const QList<FriendConnection> selected =
        FriendRemindersPageRules::selectedContacts(contacts, {"b", "a", "n", "p"});
    // The ids were given as b, a, but a QSet keeps no order, so the order has to come from the
    // contact list.
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0].connectionID, "a");
    EXPECT_EQ(selected[1].connectionID, "b");
}

TEST(FriendLimitStepperRulesTest, ClampsEachSide)
{
    struct Case {
        long long value;
        long long minus;
        long long plus;
    } cases[] = {{0, 0, 1}, {100, 99, 100}, {37, 36, 38}, {150, 149, 100}, {-3, 0, -2}};
    // Each direction takes one step and is held only at its own end, down at 0 and up at 100. So
    // 150 steps down to 149 rather than jumping to 100, and -3 steps up to -2 rather than to 0,
    // while 150 up gives 100 and -3 down gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(FriendLimitStepperRules::stepDown(c.value), c.minus) << c.value;
        EXPECT_EQ(FriendLimitStepperRules::stepUp(c.value), c.plus) << c.value;
    }
}

TEST(FriendAvatarRulesTest, LetterAndFill)
{
    // The letter is the first visible character after trimming, in upper case, with "V" for a
    // blank name. It can be longer than one QChar: "ß" becomes "SS" in upper case, and an emoji
    // keeps its skin tone. A fill of -1 belongs to this table only and means that the colour index
    // is not checked.
    struct Case {
        QString name;
        QString letter;
        int fill;
    } cases[] = {
        {"", "V", 0},
        {"   ", "V", 0},
        {"ann", "A", 1},
        {" bob", "B", 3},
        {"Zoe", "Z", 2},
        {QString::fromUtf8("小明"), QString::fromUtf8("小"), -1},
        {QString::fromUtf8("ßen"), "SS", -1},
        {QString::fromUtf8("👍🏽 Kim"), QString::fromUtf8("👍🏽"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FriendAvatarRules::letter(c.name), c.letter) << c.name.toStdString();
        if (c.fill >= 0) {
            EXPECT_EQ(FriendAvatarRules::fillIndex(c.name), c.fill) << c.name.toStdString();
        }
    }
    // An empty name has index 0 and must give exactly this colour. For "ann" the check is only
    // that the same name gives the same colour again.
    EXPECT_EQ(FriendAvatarRules::fill(""), (FriendAvatarRules::Fill{0.18, 0.48, 0.72}));
    EXPECT_EQ(FriendAvatarRules::fill("ann"), FriendAvatarRules::fill("ann"));
}

TEST(FriendQuietHoursRulesTest, TimeInput)
{
    // The format is strict: two digits, a colon, two digits, from 00:00 to 23:59. The last two
    // rows catch common shortcuts: a pattern ending in "$" can match before a final line break,
    // and QChar::isDigit() accepts Arabic-Indic digits.
    struct Case {
        QString text;
        bool valid;
    } cases[] = {{"00:00", true},
                 {"23:59", true},
                 {"09:00", true},
                 {"9:00", false},
                 {"24:00", false},
                 {"23:60", false},
                 {"9:5", false},
                 {"0900", false},
                 {"", false},
                 {"09:00\n", false},
                 {QString::fromUtf8("٠٩:٠٠"), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(FriendQuietHoursRules::isValidTime(c.text), c.valid) << c.text.toStdString();
    }
    // check() trims each side before testing it, so "\t12:00\n" is accepted here although
    // isValidTime() refuses a trailing line break. The times come back trimmed, ready to be
    // stored.
    const auto saved = FriendQuietHoursRules::check("  09:00 ", "\t12:00\n", kEnglish);
    ASSERT_TRUE(saved.times);
    EXPECT_EQ(saved.times->first, "09:00");
    EXPECT_EQ(saved.times->second, "12:00");
    EXPECT_FALSE(saved.validationMessage);
    // Trimming does not add the missing zero, so " 9:00" is still refused. One bad side refuses
    // the pair, even though 08:00 is valid, and the message comes in the language passed in.
    const auto refused = FriendQuietHoursRules::check(" 9:00", "08:00", kChinese);
    EXPECT_FALSE(refused.times);
    EXPECT_EQ(refused.validationMessage, QString::fromUtf8("请输入 HH:mm 格式，范围为 00:00 到 23:59。"));
    // An empty side is an error, not a way to switch quiet hours off; equal times do that, as the
    // Summary test shows.
    EXPECT_FALSE(FriendQuietHoursRules::check("22:00", "", kEnglish).times);
}

TEST(FriendQuietHoursRulesTest, Summary)
{
    // Untouched settings already have quiet hours, from 22:00 to 08:00. The end is earlier in the
    // day than the start, so the span crosses midnight and must not be taken as empty.
    FriendReminderSettings settings;
    EXPECT_EQ(FriendQuietHoursRules::summary(settings, kEnglish),
              QString::fromUtf8("22:00 - 08:00 · No reminders"));
    settings.quietStartLocalTime = "09:00";
    settings.quietEndLocalTime = "12:00";
    EXPECT_EQ(FriendQuietHoursRules::summary(settings, kChinese),
              QString::fromUtf8("09:00 - 12:00 · 不接收提醒"));
    // Start and end are now both 09:00. That counts as no quiet hours, not as a full day of them,
    // and the summary then leaves out the times.
    settings.quietEndLocalTime = "09:00";
    EXPECT_EQ(FriendQuietHoursRules::summary(settings, kEnglish),
              QString::fromUtf8("Off · Receive reminders anytime"));
    EXPECT_EQ(FriendQuietHoursRules::summary(settings, kChinese), QString::fromUtf8("未启用 · 全天接收提醒"));
}

} // namespace
} // namespace vellomark::test
