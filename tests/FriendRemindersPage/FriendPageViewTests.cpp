/*
 * Drives a complete friend reminders page with a fake client and a fake clock, then checks what
 * the page shows and what the client was asked for. A test sets the fake's data, failures or held
 * calls; show() builds the page over the fixture's store; the test then works the controls or
 * advances the clock. Layout and deferred work need the event loop, so drain() stands between many
 * actions and their checks. Store, client and clock outlive the page, which lets tests close it
 * while a call is still running. The language is shared by all tests and has to be put back.
 */
#include "Core/OutsideText.h"
#include "FakeFriendReminderClient.h"
#include "FriendReminders/Core/FriendRemindersRefreshLoop.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendAvatar.h"
#include "FriendReminders/UI/FriendInviteCodeCard.h"
#include "FriendReminders/UI/FriendLimitStepper.h"
#include "FriendReminders/UI/FriendPermissionCard.h"
#include "FriendReminders/UI/FriendQuietHoursEditorModal.h"
#include "FriendReminders/UI/FriendQuietTimeField.h"
#include "FriendReminders/UI/FriendReminderButton.h"
#include "FriendReminders/UI/FriendReminderComposerPanel.h"
#include "FriendReminders/UI/FriendReminderHelpButton.h"
#include "FriendReminders/UI/FriendReminderInlineMessage.h"
#include "FriendReminders/UI/FriendReminderRecordFilterPicker.h"
#include "FriendReminders/UI/FriendReminderRecordsPanel.h"
#include "FriendReminders/UI/FriendReminderTopPill.h"
#include "FriendReminders/UI/FriendRemindersContent.h"
#include "FriendReminders/UI/FriendRemindersView.h"
#include "FriendReminders/UI/FriendRequestCard.h"
#include "FriendReminders/UI/FriendSettingsToggleRow.h"
#include "UI/LanguageSource.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"
#include "support/AccessibilityAudit.h"
#include "support/AwaitTask.h"
#include "support/FakeClock.h"
#include "support/KeyboardWalk.h"
#include "support/RenderOutput.h"
#include "support/TextChecks.h"
#include "support/WheelDelivery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <functional>

namespace vellomark::test {
namespace {

// As rich text this name would turn into bold text and an image read from a local file; as plain
// text its tags stay visible. The contact c-bob carries it through the tests.
const QString kMarkup = QStringLiteral("<b>Bob</b> <img src=\"file:///etc/passwd\">");

// Googletest builds a new fixture object for each test, so client, store and clock start fresh.
// The language source is a shared object and keeps its value between tests, hence the reset to
// English both before and after.
class FriendPageTest : public ::testing::Test {
protected:
    void SetUp() override { ui::LanguageSource::shared().setLanguage(AppLanguage::English); }
    void TearDown() override
    {
        // The page goes while the store and clock it was given are still there; the drain then
        // runs its deferred deletions before those members are destroyed.
        page.reset();
        drain();
        ui::LanguageSource::shared().setLanguage(AppLanguage::English);
    }

    // Alice with a nickname, two contacts she may remind, one she may not, one pending.
    void withData()
    {
        // With 2 sent of 5, three more recipients fit today. The send button's badge reads "2/5"
        // from these numbers.
        client->profile = profile([](FriendReminderProfile& p) {
            p.nickname = QStringLiteral("Alice");
            p.todayReceivedCount = 3;
            p.todaySentCount = 2;
            p.dailySendLimit = 5;
        });
        // Bob and Mei may be reminded although one status is upper case and the other lower case.
        // Noor is active too and is left out only because canRemind is false.
        client->contacts = {contact("c-bob", kMarkup, "ACTIVE", true),
                            contact("c-mei", "Mei", "active", true),
                            contact("c-no", "Noor", "ACTIVE", false)};
        // Three requests come in and one goes out, so the request card counts 3 received and 1
        // sent.
        client->requests = {incomingRequest("r-1", "Zoe"), incomingRequest("r-2", "Ann"),
                            incomingRequest("r-3", "Kim"), outgoingRequest("r-4", "Lee")};
    }

    // Refreshes without moving the clock: waits for the store's own task, then lets the page take
    // in what was published.
    void awaitRefresh()
    {
        awaitTask(store.refreshAll());
        drain();
    }

    // Builds a new page on each call and destroys the one before it, so a reference returned
    // earlier must not be used after a second show() or a page.reset().
    FriendRemindersContent& show()
    {
        page = std::make_unique<FriendRemindersView>(FriendRemindersServices{&store, nullptr, &clock});
        page->resize(960, 1500);
        page->show();
        drain();
        return *page->content();
    }

    // The test and the store share this one object, so data changed here after show() reaches the
    // page with the next refresh.
    std::shared_ptr<FakeFriendReminderClient> client = std::make_shared<FakeFriendReminderClient>();
    FriendReminderStore store{client, PrivacyLogger{}};
    // Starts at a fixed moment, 08:00 UTC, so that expected times can be computed exactly; tests
    // move it with advance() or setNow().
    FakeClock clock{QDateTime(QDate(2026, 6, 10), QTime(8, 0), Qt::UTC)};
    // Declared last and so destroyed first: the page is handed the addresses of the store and the
    // clock.
    std::unique_ptr<FriendRemindersView> page;
};

TEST_F(FriendPageTest, RefreshesOnlyWhileVisible)
{
    FriendRemindersContent& content = show();
    // Showing the page fetches at once, before any time has passed.
    EXPECT_EQ(client->count("fetchProfile"), 1);
    clock.advance(std::chrono::milliseconds(8'000));
    // 8'000 ms is one refresh interval, so the first fetch and one pass make 2.
    EXPECT_EQ(client->count("fetchProfile"), 2);
    EXPECT_EQ(client->count("listReminders"), 2);

    page->hide();
    drain();
    EXPECT_FALSE(content.refreshLoop()->isRunning());
    // Five intervals go by; a loop still running behind the hidden page would raise the count.
    clock.advance(std::chrono::milliseconds(40'000));
    EXPECT_EQ(client->count("fetchProfile"), 2);

    page->show();
    drain();
    // Showing the page again fetches straight away instead of waiting out an interval: 2 + 1 = 3.
    EXPECT_EQ(client->count("fetchProfile"), 3);
    page.reset(); // the page goes: nothing more is asked for
    drain();
    clock.advance(std::chrono::milliseconds(40'000));
    EXPECT_EQ(client->count("fetchProfile"), 3);
}

TEST_F(FriendPageTest, DefaultRecipientsFollowTheContacts)
{
    withData();
    FriendRemindersContent& content = show();
    // Nobody has been chosen yet, so the page takes the first contact that may be reminded. Bob
    // stands before Mei in the list.
    EXPECT_EQ(content.selectedContactIDs(), QSet<QString>({"c-bob"}));
    EXPECT_EQ(content.composer()->chipNames(), QStringList({kMarkup}));

    // Removing every chip selects the first eligible contact again at the next pass.
    content.setSelectedContactIDs({});
    EXPECT_TRUE(content.composer()->chips().isEmpty());
    const QList<FriendReminderComposerPanel::MenuItem> items = content.composer()->addMenuItems();
    // Three contacts exist but Noor may not be reminded, which leaves Bob and Mei to add.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].connectionID, "c-mei");
    clock.advance(std::chrono::milliseconds(8'000));
    EXPECT_EQ(content.selectedContactIDs(), QSet<QString>({"c-bob"}));

    // A contact that may no longer be reminded leaves the selection when the contacts change.
    content.setSelectedContactIDs({"c-bob", "c-mei"});
    client->contacts[0].iCanRemindThem = false;
    clock.advance(std::chrono::milliseconds(8'000));
    // Bob drops out and Mei stays. The default is not applied here, because the selection is not
    // empty after the removal.
    EXPECT_EQ(content.selectedContactIDs(), QSet<QString>({"c-mei"}));
    // Mei is the one contact left who may be reminded and she is already chosen, so the menu holds
    // a sentence in place of a contact.
    EXPECT_EQ(content.composer()->addMenuItems()[0].title, "All available contacts added");

    client->contacts.clear();
    clock.advance(std::chrono::milliseconds(8'000));
    EXPECT_TRUE(content.selectedContactIDs().isEmpty());
    EXPECT_EQ(content.composer()->addMenuItems()[0].title, "No contacts can be reminded");
    // The sentence entry has no connection ID, which tells it apart from an entry that adds a
    // contact.
    EXPECT_FALSE(content.composer()->addMenuItems()[0].connectionID);
}

TEST_F(FriendPageTest, SendIsEnabledOnlyWhenItMayGoAndClearsOnlyTheMessage)
{
    withData();
    FriendRemindersContent& content = show();
    FriendReminderButton* send = content.composer()->sendButton();
    // Bob is already selected by default, so it is the empty message that keeps the button off.
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->trailingBadge(), "2/5");

    // Spaces and line breaks alone count as no message.
    content.setMessage(QStringLiteral("  \n "));
    EXPECT_FALSE(send->isEnabled());
    // One character over the limit of 160. The text is not cut; the button is off and drawn faded,
    // and the counter takes the destructive color.
    content.setMessage(QString(161, 'x'));
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->drawnOpacity(), 0.48);
    EXPECT_EQ(content.composer()->counterColor(), RootTheme::destructive());
    // Exactly 160 characters are still allowed.
    content.setMessage(QString(160, 'x'));
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(content.composer()->counterText(), "160 / 160");
    content.setSelectedContactIDs({"c-bob", "c-mei"});
    EXPECT_TRUE(send->isEnabled()); // 2 sent + 2 recipients fit into 5

    // While the send runs the button says so and offers no second send.
    client->held = {"createReminders"};
    const QDateTime at = content.scheduledAt();
    // The suggested time is 15 minutes after the clock's now: 08:00 + 900 s = 08:15 UTC.
    EXPECT_EQ(at, clock.now().addSecs(900));
    content.setMessage(QStringLiteral("Tea at 4?"));
    send->click();
    // Checked before any drain, so the click itself must switch the text and disable the button;
    // otherwise a second click could slip in.
    EXPECT_EQ(send->currentText(), "Sending...");
    EXPECT_FALSE(send->isEnabled());
    client->release();
    drain();
    ASSERT_EQ(client->sentReminders.size(), 1);
    // The selection is a QSet, which has no order of its own, yet the IDs must reach the client in
    // a fixed order.
    EXPECT_EQ(client->sentReminders[0].connectionIDs, QStringList({"c-bob", "c-mei"}));
    EXPECT_EQ(client->sentReminders[0].scheduledAt, at);
    // A successful send empties the message in the page's state and in the visible field alike.
    // Recipients and time stay, ready for another reminder.
    EXPECT_TRUE(content.message().isEmpty());
    EXPECT_TRUE(content.composer()->messageField()->text().isEmpty());
    EXPECT_EQ(content.selectedContactIDs(), QSet<QString>({"c-bob", "c-mei"}));
    EXPECT_EQ(content.scheduledAt(), at);
    EXPECT_EQ(send->currentText(), "Send Timed Reminder");

    // A failed send keeps the message; the header shows the error.
    client->held.clear();
    client->failures["createReminders"] = "boom";
    content.setMessage(QStringLiteral("Again"));
    send->click();
    drain();
    EXPECT_EQ(content.message(), "Again");
    EXPECT_TRUE(content.errorLine()->isVisible());
    // The help button turns into a warning together with the error line.
    EXPECT_TRUE(content.helpButton()->isWarning());
}

// The store publishes its own checks as codes; the page shows each as a sentence in the
// interface language.
TEST_F(FriendPageTest, TheStoresOwnChecksShowAsSentencesInBothLanguages)
{
    FriendRemindersContent& content = show();
    // Each check breaks one rule at a time: the second has a message but no recipient, the third a
    // recipient but only blank text. The lambdas run later in the loop, when the fixture's store
    // they refer to is still alive.
    const struct {
        std::function<void()> check;
        QString english;
        QString chinese;
    } cases[] = {
        {[&] { awaitTask(store.previewInvite(QStringLiteral("  "))); }, "Invite code is required.",
         "请输入邀请码。"},
        {[&] { awaitTask(store.sendReminder({}, QStringLiteral("Tea"), clock.now())); },
         "Choose at least one contact.", "请至少选择一位联系人。"},
        {[&] { awaitTask(store.sendReminder({"c-bob"}, QStringLiteral(" \n"), clock.now())); },
         "Reminder message is required.", "请输入提醒内容。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english.toStdString());
        // The previous case left the interface in Chinese.
        ui::LanguageSource::shared().setLanguage(AppLanguage::English);
        c.check();
        drain();
        EXPECT_TRUE(content.errorLine()->isVisible());
        EXPECT_EQ(content.errorLine()->text(), c.english);
        // The check is not run again, so the error already on show has to be put into the new
        // language.
        ui::LanguageSource::shared().setLanguage(AppLanguage::Chinese);
        drain();
        EXPECT_EQ(content.errorLine()->text(), c.chinese);
    }
}

TEST_F(FriendPageTest, ClosingThePageWhileASendRunsTouchesNothing)
{
    withData();
    FriendRemindersContent& content = show();
    client->held = {"createReminders"};
    content.setMessage(QStringLiteral("Tea"));
    content.composer()->sendButton()->click();
    // The send is still held at this point. The page goes first and the answer comes afterwards,
    // so whatever runs on completion must do without the page.
    page.reset();
    drain();
    client->release();
    drain();
    // The reminder still goes out once, and the store ends its sending state by itself.
    EXPECT_EQ(client->sentReminders.size(), 1);
    EXPECT_FALSE(store.isSendingReminder());
}

TEST_F(FriendPageTest, QuickTimesAndPickers)
{
    FriendRemindersContent& content = show();
    // Ten minutes to midnight in local time, so that adding 15 minutes changes the date: 23:50 +
    // 0:15 = 00:05 on June 11. The pickers show local time, hence the conversions.
    clock.setNow(QDateTime(QDate(2026, 6, 10), QTime(23, 50), Qt::LocalTime).toUTC());
    content.composer()->quickTimeButtons()[0]->click();
    const QDateTime expected = QDateTime(QDate(2026, 6, 11), QTime(0, 5), Qt::LocalTime).toUTC();
    EXPECT_EQ(content.scheduledAt(), expected);
    EXPECT_EQ(content.composer()->datePicker()->date(), QDate(2026, 6, 11));
    content.composer()->quickTimeButtons()[2]->click();
    // The third button means 09:00 on the next day. Counted from 23:50 on June 10 that is June 11,
    // not a day after the time chosen before.
    EXPECT_EQ(content.scheduledAt(), QDateTime(QDate(2026, 6, 11), QTime(9, 0), Qt::LocalTime).toUTC());
    // A past date can be chosen.
    content.composer()->datePicker()->setDate(QDate(2020, 1, 2));
    EXPECT_EQ(content.scheduledAt().toLocalTime().date(), QDate(2020, 1, 2));
    // Changing the date keeps the local time of day, also where January and June have different
    // UTC offsets.
    EXPECT_EQ(content.scheduledAt().toLocalTime().time(), QTime(9, 0));
}

TEST_F(FriendPageTest, HeaderAndTopRow)
{
    FriendRemindersContent& content = show();
    // No nickname: 42 taller; no profile counts as receiving on, 0 of 10.
    EXPECT_EQ(content.topRowHeight(), 286);
    EXPECT_EQ(content.receivingPill()->title(), "Friend reminders on");
    // These changes to the fake show on the page only after the refresh that the clock sets off
    // below.
    client->profile.settings.allowReceive = false;
    client->profile.nickname = QStringLiteral("Alice");
    client->requests = {incomingRequest("r-1", "Zoe")};
    clock.advance(std::chrono::milliseconds(8'000));
    EXPECT_EQ(content.receivingPill()->title(), "Friend reminders off");
    EXPECT_EQ(content.receivedTodayPill()->title(), "Today 0/10");
    // The nickname takes away the extra 42, yet with one incoming request the row still comes to
    // 286.
    EXPECT_EQ(content.topRowHeight(), 286);
    // topRowHeight() already gives the new value, while the card's real height follows when the
    // layout runs in the event loop.
    drain();
    EXPECT_EQ(content.requestCard()->height(), 286);
    EXPECT_FALSE(content.errorLine()->isVisible());
    EXPECT_FALSE(content.helpButton()->isWarning());
    ui::LanguageSource::shared().setLanguage(AppLanguage::Chinese);
    // Read without a drain: the titles have to follow the language at once.
    EXPECT_EQ(content.receivingPill()->title(), QString::fromUtf8("好友提醒已关闭"));
    EXPECT_EQ(content.receivedTodayPill()->title(), QString::fromUtf8("今日已收 0/10"));
}

TEST_F(FriendPageTest, InviteCodeGoesToTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text goes in first, so that finding it again later proves nothing was copied.
    clipboard->setText(QStringLiteral("before"));
    client->profile.inviteCode = QString();
    FriendRemindersContent& content = show();
    EXPECT_FALSE(content.inviteCodeCard()->copyButton()->isEnabled());
    EXPECT_EQ(content.inviteCodeCard()->codeText(), "VK-----");
    // Called directly because a disabled button ignores clicks; the method itself must also leave
    // the clipboard alone when there is no code.
    content.copyInviteCode();
    EXPECT_EQ(clipboard->text(), "before");

    client->profile.inviteCode = QStringLiteral("ALICE1");
    awaitRefresh();
    EXPECT_EQ(content.inviteCodeCard()->statusText(), "Active");
    content.inviteCodeCard()->copyButton()->click();
    EXPECT_EQ(clipboard->text(), "ALICE1");
}

TEST_F(FriendPageTest, NicknameFieldFollowsTheProfileAndIsCut)
{
    FriendRemindersContent& content = show();
    FriendInviteCodeCard* card = content.inviteCodeCard();
    EXPECT_FALSE(card->saveButton()->isEnabled());
    // This emoji takes two UTF-16 units, so 45 of them are 90 units in a QString. The limit counts
    // characters: 40 remain, which is 80 units, and no pair is split.
    card->nicknameField()->setText(QString::fromUtf8("🐱").repeated(45));
    EXPECT_EQ(card->nicknameField()->text(), QString::fromUtf8("🐱").repeated(40));
    EXPECT_TRUE(card->saveButton()->isEnabled());
    card->nicknameField()->setText(QStringLiteral("  Al  "));
    card->saveButton()->click();
    drain();
    EXPECT_EQ(store.nicknameSaveState(), FriendNicknameSaveState::Saved);
    EXPECT_EQ(card->saveButton()->currentText(), "Saved");
    // Once saved, the button stays off until the text differs again.
    EXPECT_FALSE(card->saveButton()->isEnabled());
    // Typing after a save takes the store from Saved back to Idle, so an old "Saved" does not
    // stand beside an unsaved name.
    card->nicknameField()->setText(QStringLiteral("Ally"));
    EXPECT_EQ(store.nicknameSaveState(), FriendNicknameSaveState::Idle);
}

TEST_F(FriendPageTest, AddContactChecksConfirmsOnceAndShowsRequests)
{
    withData();
    FriendRemindersContent& content = show();
    FriendRequestCard* card = content.requestCard();
    EXPECT_EQ(card->receivedCountText(), "3");
    // The card counts all 3 received requests but shows rows for 2 of them.
    EXPECT_EQ(card->requestRows().size(), 2);
    EXPECT_EQ(card->sentCountText(), "1");
    EXPECT_FALSE(card->checkButton()->isEnabled());
    card->codeField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(card->checkButton()->isEnabled());
    card->codeField()->setText(QStringLiteral(" bob222 "));
    // The page keeps the code as typed, spaces included; only a wholly blank code keeps the check
    // button off.
    EXPECT_EQ(content.inviteCodeInput(), " bob222 ");
    EXPECT_TRUE(card->checkButton()->isEnabled());
    card->checkButton()->click();
    drain();
    EXPECT_TRUE(card->previewBlock()->isVisible());
    // The preview block needs room, so the row is higher than the 286 seen in HeaderAndTopRow.
    EXPECT_EQ(content.topRowHeight(), 358);

    // A double click sends one request.
    client->held = {"createRequest"};
    // With the call held, the second click falls into the time when the first request is still
    // unanswered.
    card->confirmButton()->click();
    EXPECT_FALSE(card->confirmButton()->isEnabled());
    card->confirmButton()->click();
    client->release();
    drain();
    EXPECT_EQ(client->count("createRequest"), 1);
    // After a successful request the code is cleared in the page's state and in the field, and the
    // preview closes.
    EXPECT_TRUE(content.inviteCodeInput().isEmpty());
    EXPECT_TRUE(card->codeField()->text().isEmpty());
    EXPECT_FALSE(card->previewBlock()->isVisible());

    // Accepting a request removes it from the list.
    card->requestRows()[0]->findChildren<FriendReminderButton*>()[0]->click();
    drain();
    // The first button found in a row is the one that accepts; the client's count confirms it.
    EXPECT_EQ(client->count("acceptRequest"), 1);
    // 3 received less the accepted one leaves 2.
    EXPECT_EQ(card->receivedCountText(), "2");
}

TEST_F(FriendPageTest, OutsideTextIsPlain)
{
    withData();
    FriendRemindersContent& content = show();
    for (auto* label : content.findChildren<ui::TextLabel*>()) {
        if (label->text().contains(QStringLiteral("<img"))) {
            // The name appears with its tags as text, inside the marks that isolatedText() puts
            // around outside text.
            EXPECT_EQ(label->text(), isolatedText(kMarkup));
            // Qt shows a tooltip as rich text when it looks like markup, so a raw tag must not get
            // into one.
            if (!label->toolTip().isEmpty()) {
                EXPECT_FALSE(label->toolTip().contains(QStringLiteral("<img")));
            }
        }
    }
    // Error text from the service is outside text too, and it can end up in the help button's
    // tooltip.
    client->failures["fetchProfile"] = kMarkup;
    awaitRefresh();
    ASSERT_TRUE(store.errorMessage());
    EXPECT_FALSE(content.helpButton()->toolTip().contains(QStringLiteral("<img")));
}

// Scrolling the page with the wheel over the composer's date and time, the limit stepper or
// the record filter moves the page only; a focused date field still takes the wheel. Over
// the quiet-hours sheet the wheel changes neither time.
TEST_F(FriendPageTest, TheWheelScrollsThePageAndMovesNoTimeOrLimit)
{
    withData();
    FriendRemindersContent& content = show();
    // At 600 high the content no longer fits, which gives the scroll area something to scroll; the
    // assertion on maximum() below makes sure of it.
    page->resize(960, 600);
    // A widget gets the keyboard focus only inside the active window, and the focused date field
    // below needs it.
    QApplication::setActiveWindow(page.get());
    drain();
    auto* area = content.findChild<QScrollArea*>(QStringLiteral("friendRemindersScroll"));
    ASSERT_NE(area, nullptr);
    QScrollBar* scroll = area->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    // Puts all that the wheel must not change into one comparable list. The count of sent settings
    // also catches a change that was sent to the client.
    const auto state = [&] {
        return QStringList{content.scheduledAt().toString(Qt::ISODate),
                           QString::number(content.permissionCard()->limitStepper()->value()),
                           QString::number(static_cast<int>(content.recordFilter())),
                           QString::number(client->sentSettings.size())};
    };
    const struct {
        const char* name;
        QWidget* control;
    } cases[] = {
        {"date", content.composer()->datePicker()},
        {"time", content.composer()->timePicker()},
        {"limit stepper", content.permissionCard()->limitStepper()},
        {"record filter", content.recordsPanel()->picker()},
    };
    const QStringList before = state();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        scroll->setValue(0);
        // Two turns are needed: a control that took the focus on the first would change its value
        // on the second.
        test::turnWheel(entry.control);
        test::turnWheel(entry.control);
        drain();
        EXPECT_EQ(state(), before);
        EXPECT_FALSE(entry.control->hasFocus());
        EXPECT_GT(scroll->value(), 0) << "the page scrolled";
    }

    scroll->setValue(0);
    // The page scrolls to show the field the focus comes to; then the wheel is the field's.
    content.composer()->datePicker()->setFocus(Qt::TabFocusReason);
    // Taken after the focus has moved, because bringing the field into view may itself scroll the
    // page.
    const int shown = scroll->value();
    test::turnWheel(content.composer()->datePicker());
    EXPECT_NE(content.scheduledAt(), clock.now().addSecs(900)) << "the focused field chose";
    EXPECT_EQ(scroll->value(), shown);

    content.permissionCard()->editQuietHoursButton()->click();
    FriendQuietHoursEditorModal* editor = content.permissionCard()->quietHoursEditor();
    ASSERT_NE(editor, nullptr);
    // The sheet is open from here on, so both its time fields and the page beneath it are watched.
    const int offset = scroll->value();
    for (FriendQuietTimeField* field : {editor->startField(), editor->endField()}) {
        const QString text = field->text();
        test::turnWheel(field->field());
        EXPECT_EQ(field->text(), text);
    }
    EXPECT_EQ(scroll->value(), offset) << "the page under the sheet stayed";
    editor->cancelButton()->click();
    drain();
}

// The 8-second refresh leaves the date and time fields as the user has them, text and cursor;
// a time chosen elsewhere (a quick time) still shows in them.
TEST_F(FriendPageTest, ARefreshKeepsTheTimeBeingTyped)
{
    withData();
    FriendRemindersContent& content = show();
    // Key presses and focus behave as for a user only in an active window.
    QApplication::setActiveWindow(page.get());
    QTimeEdit* time = content.composer()->timePicker();
    auto* edit = time->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    time->setFocus(Qt::TabFocusReason);
    time->setSelectedSection(QDateTimeEdit::HourSection);
    // One digit leaves the hour half typed. Setting the field's time again now would replace the
    // text and start the section over.
    QTest::keyClick(time, Qt::Key_1);
    const QString typed = edit->text();
    const int cursor = edit->cursorPosition();

    client->profile.todaySentCount = 4; // the pass publishes something new
    clock.advance(FriendRemindersRefreshLoop::kInterval);
    drain();
    // Makes sure the pass really published a change; without that the checks below would hold for
    // no reason.
    ASSERT_EQ(store.profile()->todaySentCount, 4);
    EXPECT_EQ(edit->text(), typed);
    EXPECT_EQ(edit->cursorPosition(), cursor);
    QTest::keyClick(time, Qt::Key_5);
    // 1 and then 5 make 15 only if the refresh left the half-typed hour alone; a section started
    // over would read the 5 by itself.
    EXPECT_EQ(time->time().hour(), 15);
    EXPECT_EQ(content.scheduledAt().toLocalTime().time().hour(), 15);

    content.composer()->quickTimeButtons()[0]->click(); // in 15 minutes
    const QDateTime quick = clock.now().addSecs(900).toLocalTime();
    // The clock has moved on by one interval, so the quick time is 08:15:08 in UTC. The field
    // holds hours and minutes, and the seconds are left out of the comparison.
    EXPECT_EQ(time->time(), QTime(quick.time().hour(), quick.time().minute()));
    EXPECT_EQ(content.composer()->datePicker()->date(), quick.date());
}

TEST_F(FriendPageTest, PermissionsAndQuietHours)
{
    withData();
    FriendRemindersContent& content = show();
    FriendPermissionCard* card = content.permissionCard();
    EXPECT_EQ(card->quietHoursSummaryText(), QString::fromUtf8("22:00 - 08:00 · No reminders"));
    // Both changes below are made before the first is answered.
    client->held = {"updateSettings"};
    card->allowReceiveRow()->toggle()->click();
    // The switch shows the store's value until the store publishes the answer.
    EXPECT_TRUE(card->allowReceiveRow()->isOn());
    card->limitStepper()->plusButton()->click();
    // One release for each of the two updates, since updateSettings stays in the held set in
    // between.
    client->release();
    client->release();
    drain();
    ASSERT_EQ(client->sentSettings.size(), 2);
    // The second update builds on the first: it carries the switch turned off as well as the limit
    // raised from 10 to 11. Built on the store's old values it would turn receiving on again.
    EXPECT_FALSE(client->sentSettings[1].allowReceive);
    EXPECT_EQ(client->sentSettings[1].dailyReceiveLimit, 11);
    EXPECT_FALSE(card->allowReceiveRow()->isOn());
    EXPECT_EQ(card->limitStepper()->value(), 11);

    client->held.clear();
    card->editQuietHoursButton()->click();
    FriendQuietHoursEditorModal* editor = card->quietHoursEditor();
    ASSERT_NE(editor, nullptr);
    // The hour lacks its leading zero, so the text is not HH:mm; saving leaves the sheet open and
    // shows a hint.
    editor->startField()->field()->setText(QStringLiteral("9:00"));
    editor->saveButton()->click();
    EXPECT_EQ(editor->hintText(), "Enter time as HH:mm, between 00:00 and 23:59.");
    // The error shows whole above the footer in both languages.
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        // Saving again with the same wrong text brings up the hint in the language just set.
        editor->saveButton()->click();
        drain();
        ui::TextLabel* hint = nullptr;
        // The hint's label is found by the text it shows.
        for (ui::TextLabel* label : editor->findChildren<ui::TextLabel*>()) {
            if (label->text() == editor->hintText()) {
                hint = label;
            }
        }
        ASSERT_NE(hint, nullptr);
        // The label's position is brought into the sheet's coordinates, the same as the button's
        // below, so that the two can be compared.
        const QRect shown(hint->mapTo(editor, QPoint(0, 0)), hint->size());
        // A wrapped label lower than its heightForWidth() would lose lines.
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << hint->text().toStdString();
        EXPECT_LT(shown.bottom(), editor->saveButton()->mapTo(editor, QPoint(0, 0)).y())
            << hint->text().toStdString();
        EXPECT_EQ(cutTexts(editor), QStringList{});
    }
    ui::LanguageSource::shared().setLanguage(AppLanguage::English);
    editor->presetButtons()[1]->click(); // Work focus
    // The preset replaces the wrong time, and the error goes with it.
    EXPECT_FALSE(editor->validationMessage());
    editor->saveButton()->click();
    drain();
    EXPECT_FALSE(card->isEditingQuietHours());
    // The refused saves sent nothing, so this is the third update in all: two from the card and
    // one from the sheet.
    ASSERT_EQ(client->sentSettings.size(), 3);
    EXPECT_EQ(client->sentSettings[2].quietStartLocalTime, "09:00");
    EXPECT_EQ(client->sentSettings[2].quietEndLocalTime, "12:00");
    // Saving quiet hours sends the whole settings; the switch turned off earlier must not come
    // back on.
    EXPECT_FALSE(client->sentSettings[2].allowReceive);
    EXPECT_EQ(card->quietHoursSummaryText(), QString::fromUtf8("09:00 - 12:00 · No reminders"));

    // Cancel sends nothing; closing the page with the sheet open is safe.
    card->editQuietHoursButton()->click();
    card->quietHoursEditor()->cancelButton()->click();
    drain();
    EXPECT_FALSE(card->isEditingQuietHours());
    card->editQuietHoursButton()->click();
    page.reset();
    drain();
    // Still three: neither the cancelled sheet nor the one closed along with the page has sent
    // anything.
    EXPECT_EQ(client->sentSettings.size(), 3);
}

// Adds rendering in both languages to the page fixture, so its tests can prepare any state with
// the same helpers.
class FriendPageRenderTest : public FriendPageTest {
protected:
    // Checks and renders the page as it stands. The interface is left in Chinese, so steps taken
    // after a call run in that language until TearDown() sets English again.
    void render(const QString& name)
    {
        for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
            ui::LanguageSource::shared().setLanguage(language);
            drain();
            // No label is lower than its lines (a Chinese line is taller than a Latin one).
            EXPECT_EQ(shortTexts(page.get()), QStringList{}) << name.toStdString();
            const QImage image = renderWidget(*page);
            EXPECT_FALSE(image.isNull());
            // The language is added to the name, as in "friend-page-data-en" and
            // "friend-page-data-zh", so the two images do not overwrite each other.
            writeRenderIfRequested(image, name + (language == AppLanguage::English ? "-en" : "-zh"));
        }
    }
};

TEST_F(FriendPageRenderTest, WithData)
{
    withData();
    show();
    page->content()->setMessage(QStringLiteral("Submit the plan 🚀"));
    render(QStringLiteral("friend-page-data"));
}

TEST_F(FriendPageRenderTest, Empty)
{
    // A blank profile with default settings: no nickname, no invite code, and no contacts or
    // requests set in the client.
    client->profile = FriendReminderProfile{};
    client->profile.settings = FriendReminderSettings::defaults();
    show();
    render(QStringLiteral("friend-page-empty"));
}

TEST_F(FriendPageRenderTest, WithError)
{
    withData();
    // Only the call for contacts is set to fail, and it is set before show() because the page
    // fetches as soon as it is visible.
    client->failures["fetchContacts"] = "friend_reminder_service_not_ready";
    show();
    client->failures.clear();
    page->content()->requestCard()->codeField()->setText(QStringLiteral("BOB222"));
    page->content()->requestCard()->checkButton()->click();
    drain();
    render(QStringLiteral("friend-page-error"));
    // The sheet belongs to the page, so the same render() call takes it in as well.
    page->content()->permissionCard()->editQuietHoursButton()->click();
    page->content()->permissionCard()->quietHoursEditor()->saveButton()->click();
    render(QStringLiteral("friend-page-quiet-hours"));
}

// Without a stored session the page says how to store one. Its texts show whole and no label
// is lower than its lines, in both languages, at the page's width in the smallest window.
TEST_F(FriendPageRenderTest, WithoutASession)
{
    // The same code for all three calls, as when no session is stored; set before show() so that
    // the first refresh already meets it.
    for (const char* call : {"fetchProfile", "fetchContacts", "fetchRequests"}) {
        client->failures[QString::fromLatin1(call)] = QStringLiteral("backend_session_missing");
    }
    show();
    awaitRefresh();
    for (const int width : {960, 709}) {
        // A narrower page wraps its texts into more lines, so the heights have to be checked again
        // at each width and in each language.
        page->resize(width, 1500);
        for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
            ui::LanguageSource::shared().setLanguage(language);
            drain();
            const std::string where =
                std::to_string(width) + (language == AppLanguage::English ? " en" : " zh");
            EXPECT_EQ(cutTexts(page.get()), QStringList{}) << where;
            EXPECT_EQ(shortTexts(page.get()), QStringList{}) << where;
        }
    }
    render(QStringLiteral("friend-page-no-session"));
}

// Every control of the page is named in the interface language and within the keyboard's
// reach. Tab reaches the help, named with the help as its description, and
// the record direction filter, whose segments the arrows reach and Space picks; the rows'
// buttons and the switches are named.
TEST_F(FriendPageTest, EveryControlIsNamedAndReachableInBothLanguages)
{
    withData();
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        // Each language gets its own new page, so the record filter starts from its first segment
        // both times.
        FriendRemindersContent& content = show();
        awaitRefresh();
        QApplication::setActiveWindow(page.get());
        const AppCopy copy{language};
        // An audit without problems describes itself as an empty string; when it fails, the
        // comparison prints the problems.
        EXPECT_EQ(describeProblems(auditAccessibleTree(page.get())).toStdString(), "");
        // Asserted, because the focus check that follows means nothing if Tab never arrived.
        ASSERT_TRUE(tabTo(page.get(), copy.pick("Help", "帮助")));
        EXPECT_EQ(QApplication::focusWidget(), content.helpButton());
        EXPECT_FALSE(content.helpButton()->accessibleDescription().isEmpty());

        FriendReminderRecordFilterPicker* picker = content.recordsPanel()->picker();
        ASSERT_TRUE(tabTo(page.get(), copy.pick("Reminder direction filter", "提醒方向筛选")));
        EXPECT_EQ(QApplication::focusWidget(), picker);
        // An arrow picks the segment it reaches, as in a group of radio buttons.
        QTest::keyClick(picker, Qt::Key_Right);
        // One step to the right goes from the first segment to the second, which is incoming.
        EXPECT_EQ(content.recordFilter(), FriendReminderRecordFilter::incoming);
        QTest::keyClick(picker, Qt::Key_Space);
        // Space on the segment already picked keeps it picked instead of switching it off.
        EXPECT_EQ(content.recordFilter(), FriendReminderRecordFilter::incoming);
        const QList<AccessibleFound> segments = findAccessible(picker, QAccessible::RadioButton);
        ASSERT_EQ(segments.size(), 3);
        // The accessible tree must agree with the page's filter: the second of three radio buttons
        // is the checked one.
        EXPECT_TRUE(segments[1].iface->state().checked);

        // The rows' buttons say whose contact or request they act on; the permission switches
        // are named check boxes.
        EXPECT_EQ(findAccessible(page.get(), QAccessible::Button, copy.pick("Accept Zoe", "接受 Zoe")).size(),
                  1);
        EXPECT_EQ(findAccessible(page.get(), QAccessible::Button, copy.pick("Reject Ann", "拒绝 Ann")).size(),
                  1);
        const QList<AccessibleFound> switches = findAccessible(page.get(), QAccessible::CheckBox);
        EXPECT_GE(switches.size(), 3);
        // A switch without a name would be announced only as a check box, with no word on what it
        // changes.
        for (const AccessibleFound& found : switches) {
            EXPECT_FALSE(found.iface->text(QAccessible::Name).isEmpty()) << found.path.toStdString();
        }
        // The text, date and time fields say what they hold.
        for (const QAccessible::Role role : {QAccessible::EditableText, QAccessible::SpinBox}) {
            for (const AccessibleFound& found : findAccessible(page.get(), role)) {
                EXPECT_FALSE(found.iface->text(QAccessible::Name).isEmpty()) << found.path.toStdString();
            }
        }
    }
}

} // namespace
} // namespace vellomark::test
namespace vellomark::test {
namespace {

// Tab goes through the page in the order it is laid out: rows built again on a refresh (the
// requests, the chosen recipients, the contacts) stand where they are shown, not after
// everything else, and the scrolling areas are no stops of their own.
TEST_F(FriendPageTest, TabReachesRebuiltRowsWhereTheyStand)
{
    withData();
    FriendRemindersContent& content = show();
    awaitRefresh();
    QApplication::setActiveWindow(page.get());
    // A refresh and a filter change build rows again.
    clock.advance(std::chrono::milliseconds(8'000));
    // Going to another filter and back builds the contact rows twice and ends with the full list,
    // so any row put at the end of the tab order would show up.
    content.setContactFilter(FriendContactFilter::canRemind);
    content.setContactFilter(FriendContactFilter::all);
    drain();
    const QList<TabStop> stops = tabStops(page.get());
    QStringList names;
    for (const TabStop& stop : stops) {
        names << stop.name;
        // A scroll area that takes the focus would be an extra Tab press with no control to use.
        EXPECT_FALSE(qobject_cast<QScrollArea*>(stop.widget)) << describeStops(stops).toStdString();
    }
    // Gives the position in Tab order, or -1 when no stop has that name.
    const auto at = [&](const QString& name) { return names.indexOf(name); };
    // Each row must come after the stop named before it and ahead of the one named after it. Bob
    // is the default recipient, so his chip's remove button stands between the requests and "Add
    // recipients"; Mei and Noor stand in the contact list below its filter, which counts 3.
    const struct {
        const char* before;
        const char* row;
        const char* after;
    } cases[] = {
        {"Invite code", "Accept Zoe", "Add recipients"},
        {"Invite code", "Reject Ann", "Add recipients"},
        {"Reject Ann", "Remove <b>Bob</b> <img src=\"file:///etc/passwd\">", "Add recipients"},
        {"All 3", "Select for sending Mei", "View all contacts"},
        {"All 3", "Remove this contact Noor", "View all contacts"},
    };
    for (const auto& each : cases) {
        const QString row = QString::fromUtf8(each.row);
        // The row itself must be there before its place is compared; on failure the whole list of
        // stops is printed.
        ASSERT_GE(at(row), 0) << each.row << "\n" << describeStops(stops).toStdString();
        EXPECT_LT(at(QString::fromUtf8(each.before)), at(row)) << each.row << "\n"
                                                               << describeStops(stops).toStdString();
        EXPECT_LT(at(row), at(QString::fromUtf8(each.after))) << each.row << "\n"
                                                              << describeStops(stops).toStdString();
    }
}

} // namespace
} // namespace vellomark::test
