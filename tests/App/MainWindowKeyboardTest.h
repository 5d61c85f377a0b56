#pragma once

#include "App/StartedAppTest.h"
#include "App/VellomarkApp.h"
#include "App/VellomarkMainWindow.h"
#include "Core/KeychainAuthSessionProvider.h"
#include "Core/VellomarkAPIConfig.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendRemindersContent.h"
#include "MainWindow/RootView.h"
#include "UI/SheetPresenter.h"
#include "support/AccessibilityAudit.h"
#include "support/FakeFriendReminderBackend.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTest>

namespace vellomark {

// The main window as the user gets it after onboarding: shown, active, on the Today page.
// Alice is signed in to the friend backend with a contact and reminders both ways, so the
// friend page's lists have rows.
class MainWindowKeyboardTest : public test::StartedAppTest {
protected:
    void SetUp() override
    {
        signInAlice(backend);
        const QDateTime tomorrow = QDateTime::currentDateTimeUtc().addDays(1);
        backend.addReminder(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("Bring the lease"),
                            tomorrow);
        backend.addReminder(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("Call the bank"),
                            tomorrow.addSecs(3600));
        StartedAppTest::SetUp();
        ASSERT_TRUE(test::waitUntil([this] {
            const FriendReminderStore& store = app->environment().friendReminderStore();
            return !store.isLoading() && !store.contacts().isEmpty() && !store.records().isEmpty();
        }));
        ASSERT_TRUE(bringUpMainWindow());
    }
    void TearDown() override
    {
        if (app != nullptr) {
            test::waitUntil([this] { return !app->environment().friendReminderStore().isLoading(); });
            // The friend page's first look for due reminders is answered before the application
            // goes: a test shorter than that would leave the look behind.
            test::waitUntil(
                [this] { return log.contains(QStringLiteral("friend_reminder_due_poll_completed")); }, 5000);
        }
        StartedAppTest::TearDown();
    }

    VellomarkMainWindow& window() const { return app->mainWindow(); }
    RootView& root() const { return window().rootView(); }
    QList<ui::SheetPresenter*> windowSheets() const
    {
        return ui::SheetPresenter::sheetsOn(&window()) + ui::SheetPresenter::sheetsOn(&root());
    }
    QList<test::AccessibleProblem> windowProblems() const { return test::auditAccessibleTree(&window()); }
    FriendRemindersContent* friendContent() const
    {
        root().select(RootView::Section::friendReminders);
        settle();
        return root().currentPage()->findChild<FriendRemindersContent*>();
    }
    void pressNewTask() { QTest::keyClick(&window(), Qt::Key_N, Qt::ControlModifier); }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::MemoryLogSink log;
    test::FakeFriendReminderBackend backend{true};
};

} // namespace vellomark
