// The friend page by the keyboard and a screen reader, in the main window and both languages:
// its fields show the focus ring and come into view, its controls say what they change, the
// card titles' info symbols are heard, and the quiet-hours presets are plain buttons.
#include "App/StartedAppTest.h"
#include "App/VellomarkApp.h"
#include "App/VellomarkMainWindow.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendInviteCodeCard.h"
#include "FriendReminders/UI/FriendQuietTimeField.h"
#include "FriendReminders/UI/FriendReminderComposerPanel.h"
#include "FriendReminders/UI/FriendRemindersContent.h"
#include "FriendReminders/UI/FriendRequestCard.h"
#include "MainWindow/RootSidebar.h"
#include "MainWindow/RootView.h"
#include "UI/FocusRing.h"
#include "UI/KeyboardGroup.h"
#include "UI/LanguageSource.h"
#include "UI/SheetPresenter.h"
#include "support/AccessibilityAudit.h"
#include "support/FakeFriendReminderBackend.h"
#include "support/KeyboardWalk.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::FakeFriendReminderBackend;

// The main window on the friend page, Alice signed in with a paired contact.
class FriendPageKeyboardTest : public test::StartedAppTest {
protected:
    void SetUp() override
    {
        signInAlice(backend);
        StartedAppTest::SetUp();
        ASSERT_TRUE(test::waitUntil([this] {
            const FriendReminderStore& store = app->environment().friendReminderStore();
            return !store.isLoading() && !store.contacts().isEmpty();
        }));
        ASSERT_TRUE(bringUpMainWindow());
    }
    void TearDown() override
    {
        if (app != nullptr) {
            test::waitUntil([this] { return !app->environment().friendReminderStore().isLoading(); });
        }
        StartedAppTest::TearDown();
    }

    VellomarkMainWindow& window() const { return app->mainWindow(); }
    RootView& root() const { return window().rootView(); }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FriendRemindersContent* showPage(AppLanguage language)
    {
        ui::LanguageSource::shared().setLanguage(language);
        root().select(RootView::Section::friendReminders);
        settle();
        return root().currentPage()->findChild<FriendRemindersContent*>();
    }
    static void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        settle();
    }
    static QString lang(AppLanguage language)
    {
        return language == AppLanguage::Chinese ? QStringLiteral("zh") : QStringLiteral("en");
    }

    FakeFriendReminderBackend backend{true};
};

// Tab from the sidebar round to each field (the page scrolled away from it first): the field
// has the focus, shows its ring round the box that looks like the field, and the page has
// scrolled to show the whole ring.
TEST_F(FriendPageKeyboardTest, EachFieldShowsItsRingAndComesIntoViewWhenTabReachesIt)
{
    window().resize(1180, 640);
    settle();
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        FriendRemindersContent* content = showPage(language);
        ASSERT_NE(content, nullptr);
        const AppCopy copy{language};
        auto* scroll = content->findChild<QScrollArea*>(QStringLiteral("friendRemindersScroll"));
        ASSERT_NE(scroll, nullptr);
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the page must scroll at this window size";
        const struct {
            const char* name;
            QString spoken;
            QWidget* field;
        } fields[] = {
            {"nickname", copy.pick("Nickname", "昵称"), content->inviteCodeCard()->nicknameField()},
            {"invite-code", copy.pick("Invite code", "邀请码"), content->requestCard()->codeField()},
            {"recipients", copy.pick("Add recipients", "添加多人"), content->composer()->addButton()},
            {"message", copy.pick("Reminder message", "提醒内容"), content->composer()->messageField()},
        };
        for (const auto& entry : fields) {
            SCOPED_TRACE(lang(language).toStdString() + " " + entry.name);
            ASSERT_NE(entry.field, nullptr);
            QWidget* box = ui::focusRingTarget(entry.field);
            ASSERT_NE(box, nullptr) << "no focus ring";
            // Scroll to the other end of the page, then come round from the sidebar.
            const bool nearTop = box->mapTo(scroll->widget(), QPoint()).y() < scroll->widget()->height() / 2;
            bar->setValue(nearTop ? bar->maximum() : 0);
            root().sidebar()->keyboardGroup()->tabStop()->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(test::tabTo(&window(), entry.spoken));
            settle();
            EXPECT_EQ(QApplication::focusWidget(), entry.field);
            EXPECT_TRUE(ui::showsFocusRing(entry.field));
            const QRect shown(box->mapTo(scroll->viewport(), QPoint()), box->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
                << "box at " << shown.y() << ".." << shown.bottom() << ", viewport "
                << scroll->viewport()->height();
            test::writeRenderIfRequested(
                test::renderWidget(window()),
                QStringLiteral("friend-focus-%1-%2").arg(QLatin1String(entry.name), lang(language)));
        }
    }
}

// The info symbols of the card titles are heard as images named after their card and described
// by their help; the stepper's buttons and the quiet hours' Edit say what they change.
TEST_F(FriendPageKeyboardTest, InfoSymbolsAndStepButtonsAreNamedInTheInterfaceLanguage)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(lang(language).toStdString());
        ASSERT_NE(showPage(language), nullptr);
        const AppCopy copy{language};
        for (const QString& card :
             {copy.pick("My Invite Code", "我的邀请码"), copy.pick("Add Contact", "添加联系人"),
              copy.pick("Reminder Permissions", "提醒权限"),
              copy.pick("Send Timed Reminder", "发送定时提醒")}) {
            const QString name = copy.pick("About %1", "关于%1").arg(card);
            const QList<test::AccessibleFound> found =
                test::findAccessible(&window(), QAccessible::Graphic, name);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            const QString help = found.first().iface->text(QAccessible::Description);
            EXPECT_FALSE(help.isEmpty()) << name.toStdString();
            EXPECT_EQ(help.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))),
                      language == AppLanguage::Chinese)
                << help.toStdString();
        }
        for (const QString& name : {copy.pick("Decrease daily receive limit", "减少每日接收上限"),
                                    copy.pick("Increase daily receive limit", "增加每日接收上限"),
                                    copy.pick("Edit quiet hours", "编辑静音时段")}) {
            EXPECT_EQ(test::findAccessible(&window(), QAccessible::Button, name).size(), 1)
                << name.toStdString();
        }
    }
}

// The quiet-hours presets are plain buttons: a screen reader hears push buttons, none of them
// checkable or checked (nothing on the screen marks one as chosen); pressing one from the
// keyboard puts its times into the fields.
TEST_F(FriendPageKeyboardTest, TheQuietHoursPresetsArePlainButtons)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(lang(language).toStdString());
        ASSERT_NE(showPage(language), nullptr);
        const AppCopy copy{language};
        root().sidebar()->keyboardGroup()->tabStop()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::tabTo(&window(), copy.pick("Edit quiet hours", "编辑静音时段")));
        press(Qt::Key_Space);
        ASSERT_TRUE(test::waitUntil([this] {
            return !ui::SheetPresenter::sheetsOn(&window()).isEmpty() ||
                   !ui::SheetPresenter::sheetsOn(&root()).isEmpty();
        }));
        const QString night = copy.pick("Night", "夜间");
        const QString focus = copy.pick("Work focus", "专注时段");
        const QString off = copy.pick("Off", "不静音");
        for (const QString& name : {night, focus, off}) {
            EXPECT_TRUE(test::findAccessible(&window(), QAccessible::RadioButton, name).isEmpty())
                << name.toStdString();
            const QList<test::AccessibleFound> found =
                test::findAccessible(&window(), QAccessible::Button, name);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            EXPECT_FALSE(found.first().iface->state().checkable) << name.toStdString();
            EXPECT_FALSE(found.first().iface->state().checked) << name.toStdString();
        }
        // Pressed from the keyboard, the work-focus preset fills the fields and stays a plain button.
        ASSERT_TRUE(test::tabTo(&window(), focus));
        press(Qt::Key_Space);
        QStringList times;
        for (const FriendQuietTimeField* field : window().findChildren<FriendQuietTimeField*>()) {
            if (field->isVisible()) {
                times << field->text();
            }
        }
        EXPECT_EQ(times, (QStringList{QStringLiteral("09:00"), QStringLiteral("12:00")}));
        const QList<test::AccessibleFound> pressed =
            test::findAccessible(&window(), QAccessible::Button, focus);
        ASSERT_EQ(pressed.size(), 1);
        EXPECT_FALSE(pressed.first().iface->state().checked);
        press(Qt::Key_Escape);
        EXPECT_TRUE(test::waitUntil([this] {
            return ui::SheetPresenter::sheetsOn(&window()).isEmpty() &&
                   ui::SheetPresenter::sheetsOn(&root()).isEmpty();
        }));
    }
}

} // namespace
} // namespace vellomark
