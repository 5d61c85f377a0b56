#include "AgentMonitoring/Core/AgentRunStore.h"
#include "App/FakeAppDependencies.h"
#include "App/VellomarkApp.h"
#include "App/VellomarkMainWindow.h"
#include "Capture/CapturePipelineView.h"
#include "Confirmation/TaskConfirmationHosts.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/AppTerminationState.h"
#include "Core/KeychainAuthSessionProvider.h"
#include "Core/NotificationHub.h"
#include "Core/TaskStore.h"
#include "Core/VellomarkAPIConfig.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendPermissionCard.h"
#include "FriendReminders/UI/FriendRemindersContent.h"
#include "MainWindow/OnboardingGuideView.h"
#include "MainWindow/RootView.h"
#include "Settings/SettingsView.h"
#include "Today/TaskListTable.h"
#include "Today/TaskTableColumns.h"
#include "Today/TodayListView.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/SheetPresenter.h"
#include "UI/TextLabel.h"
#include "support/FakeFriendReminderBackend.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"
#include "support/TextChecks.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

namespace vellomark {
namespace {

using test::FakeFriendReminderBackend;

// Every surface of the main window, drawn in the real window in both languages at the
// window's default size and at its smallest: no text is cut and no page scrolls sideways.
// The table of surfaces below reaches into the fixture, so its parts are public.
class MainWindowTextFitTest : public test::IsolatedHomeTest {
public:
    void SetUp() override
    {
        AppTerminationState::resetForTesting();
        // Alice is signed in and has a contact, so the friend page shows its lists and modals.
        fakes.processEnvironment.set(VellomarkAPIConfig::kBaseURLEnvironmentVariable,
                                     backend.baseURL().toString());
        fakes.sessionKeychain->save(FakeFriendReminderBackend::kAliceAuthorization,
                                    KeychainAuthSessionProvider::kAccount);
        const QDateTime tomorrow = QDateTime::currentDateTimeUtc().addDays(1);
        backend.addReminder(QStringLiteral("alice"), QStringLiteral("bob"),
                            QStringLiteral("Bring the signed lease to the office before noon"), tomorrow);
        backend.addReminder(QStringLiteral("bob"), QStringLiteral("alice"),
                            QString::fromUtf8("记得周五前把报销单交给财务部"), tomorrow.addSecs(3600));
        app = std::make_unique<VellomarkApp>(fakes.make());
        AppEnvironment& environment = app->environment();
        environment.settingsStore().updateOnboardingCompleted(true);
        addTasks(environment);
        app->start();
        QElapsedTimer waited;
        waited.start();
        while ((environment.friendReminderStore().isLoading() ||
                environment.friendReminderStore().contacts().isEmpty()) &&
               waited.elapsed() < test::kGenerousWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    void TearDown() override
    {
        QElapsedTimer waited;
        waited.start();
        while (app->environment().friendReminderStore().isLoading() &&
               waited.elapsed() < test::kGenerousWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        app.reset();
        ui::LanguageSource::shared().setLanguage(AppLanguage::English);
        AppTerminationState::resetForTesting();
    }

    // Tasks of every source with titles of a usual length; the agent tasks carry both pills.
    void addTasks(AppEnvironment& environment)
    {
        const QDateTime now = clock.now();
        AgentRunStore& runs = environment.agentRunStore();
        const AgentRun running =
            runs.recordRunStart(AgentProvider::ClaudeCode, QStringLiteral("session-1"), std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, now.addSecs(-330))
                .run;
        const AgentRun finished =
            runs.recordRunStart(AgentProvider::Codex, QStringLiteral("session-2"), std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, now.addSecs(-4000))
                .run;
        runs.recordRunTerminal(AgentProvider::Codex, QStringLiteral("session-2"), std::nullopt,
                               AgentRunOutcome::Completed, now);
        runs.updateReminderState(finished.id, AgentRunReminderState::Unread);
        const auto task = [&](const QString& title, TodoTaskSource source, std::optional<QUuid> id = {}) {
            TodoTask t;
            t.id = id.value_or(QUuid::createUuid());
            t.title = title;
            t.source = source;
            t.priority = TodoTaskPriority::High;
            t.dueAt = now.addSecs(5400);
            t.createdAt = now;
            t.updatedAt = now;
            return t;
        };
        environment.taskStore().addTasks({
            task(QStringLiteral("Reply to the landlord about the lease"), TodoTaskSource::Manual),
            task(QStringLiteral("Dentist appointment"), TodoTaskSource::LocalCalendar),
            task(QStringLiteral("Call Mei about the trip"), TodoTaskSource::FriendReminder),
            task(QStringLiteral("Fix the login page redirect"), TodoTaskSource::CodeAgent, running.taskID),
            task(QString::fromUtf8("修复登录页跳转问题"), TodoTaskSource::CodeAgent, finished.taskID),
        });
    }

    RootView& root() { return app->mainWindow().rootView(); }

    // Lets the window lay itself out and finish what it posted.
    static void settle()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    template <typename T> T* currentPage() { return qobject_cast<T*>(root().currentPage()); }

    FriendRemindersContent* friendContent()
    {
        root().select(RootView::Section::friendReminders);
        settle();
        return root().currentPage()->findChild<FriendRemindersContent*>();
    }

    test::FakeAppDependencies fakes;
    test::FakeClock& clock = fakes.clock;
    FakeFriendReminderBackend backend{true};
    std::unique_ptr<VellomarkApp> app;
};

// The scroll areas inside `root` that show a horizontal scroll bar.
QStringList sidewaysScrolling(QWidget* root)
{
    QStringList found;
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        if (area->isVisibleTo(root) && area->horizontalScrollBar()->isVisibleTo(root) &&
            area->horizontalScrollBar()->maximum() > 0) {
            found << QString::fromLatin1(area->metaObject()->className()) + QLatin1Char(' ') +
                         area->objectName();
        }
    }
    return found;
}

struct Surface {
    const char* name;
    // Shows the surface in the main window; false when it could not be shown.
    std::function<bool(MainWindowTextFitTest&)> show;
};

TEST_F(MainWindowTextFitTest, EverySurfaceShowsItsTextsWholeInBothLanguagesAtBothSizes)
{
    using F = MainWindowTextFitTest;
    const auto page = [](RootView::Section section) {
        return [section](F& f) {
            f.root().select(section);
            return f.root().currentPage() != nullptr;
        };
    };
    // The Today page, then `then` on it.
    const auto todayPage = [](std::function<bool(TodayListView&)> then) {
        return [then](F& f) {
            f.root().select(RootView::Section::today);
            auto* today = f.currentPage<TodayListView>();
            return today != nullptr && then(*today);
        };
    };
    const auto settingsPane = [](SettingsPane pane) {
        return [pane](F& f) {
            f.root().select(RootView::Section::settings);
            auto* settings = f.currentPage<SettingsView>();
            if (settings == nullptr) {
                return false;
            }
            settings->setSelectedSection(pane);
            return true;
        };
    };
    const auto guideStep = [](int step) {
        return [step](F& f) {
            NotificationHub::defaultHub().post(NotificationName::showOnboardingGuide);
            F::settle();
            for (int i = 0; i < step && f.root().onboardingGuide() != nullptr; ++i) {
                f.root().onboardingGuide()->primaryButton()->click();
                F::settle();
            }
            return f.root().onboardingGuide() != nullptr &&
                   static_cast<int>(f.root().onboardingGuide()->steps().indexOf(
                       f.root().onboardingGuide()->step())) == step;
        };
    };
    const auto friendList = [](FriendReminderListPresentation list) {
        return [list](F& f) {
            FriendRemindersContent* content = f.friendContent();
            if (content == nullptr) {
                return false;
            }
            content->setListPresentation(list);
            return list == FriendReminderListPresentation::records ? content->recordsModal() != nullptr
                                                                   : content->contactsModal() != nullptr;
        };
    };
    const Surface surfaces[] = {
        {"today", page(RootView::Section::today)},
        {"today-agents", todayPage([](TodayListView& today) {
             today.selectTab(TaskSourceTab::Agent);
             return true;
         })},
        {"today-calendar", todayPage([](TodayListView& today) {
             today.selectTab(TaskSourceTab::LocalCalendar);
             return true;
         })},
        {"capture",
         [](F& f) {
             NotificationHub::defaultHub().post(NotificationName::startCapturePipeline);
             return test::waitUntil([&] {
                 return f.root().capturePage() != nullptr && f.root().capturePage()->lastError().has_value();
             });
         }},
        {"history", page(RootView::Section::history)},
        {"settings-general", settingsPane(SettingsPane::General)},
        {"settings-privacy", settingsPane(SettingsPane::Privacy)},
        {"settings-flight", settingsPane(SettingsPane::Flight)},
        {"settings-agents", settingsPane(SettingsPane::Agents)},
        {"settings-shortcuts", settingsPane(SettingsPane::Shortcuts)},
        {"settings-export", settingsPane(SettingsPane::Export)},
        {"friend", [](F& f) { return f.friendContent() != nullptr; }},
        {"diagnostics", page(RootView::Section::diagnostics)},
        {"task-editor", todayPage([&](TodayListView& today) {
             today.openEditEditor(app->environment().taskStore().tasks().front());
             return today.editorSheet() != nullptr;
         })},
        {"task-editor-new", todayPage([](TodayListView& today) {
             today.openCreateEditor();
             return today.editorSheet() != nullptr;
         })},
        {"confirmation",
         [](F& f) {
             f.root().select(RootView::Section::capture);
             TaskConfirmationSession session;
             session.id = QUuid::createUuid();
             session.sourceText = QStringLiteral("the reviewed text");
             const auto candidate = [](const QString& title, const QString& description,
                                       const QString& quote) {
                 TaskCandidate c;
                 c.title = title;
                 c.description = description;
                 c.sourceQuote = quote;
                 c.confidence = 0.9;
                 return c;
             };
             session.extractionResult.tasks = {
                 candidate(QStringLiteral("Send the signed lease to the landlord"),
                           QStringLiteral("Scan both pages, sign where marked and send them back by email "
                                          "before Friday so the deposit can be returned on time."),
                           QStringLiteral("Please send the signed lease back by Friday so we can return "
                                          "the deposit.")),
                 candidate(QString::fromUtf8("把签好的租约发给房东"),
                           QString::fromUtf8("扫描两页，在标记处签名，并在周五前通过电子邮件发回，"
                                             "以便按时退还押金。如有问题请先打电话给房东确认。"),
                           QString::fromUtf8("请在周五前把签好的租约发回来，我们好退还押金。")),
             };
             auto* view = new TaskConfirmationView(
                 session, {[](const QList<TaskCandidate>&) {}, [] {}, [](const QString&) {}}, f.clock);
             return presentTaskConfirmationSheet(&f.app->mainWindow(), view) != nullptr;
         }},
        {"onboarding-permission", guideStep(0)},
        {"onboarding-capture", guideStep(1)},
        {"onboarding-reminders", guideStep(2)},
        {"friend-quiet-hours",
         [](F& f) {
             FriendRemindersContent* content = f.friendContent();
             if (content == nullptr) {
                 return false;
             }
             content->permissionCard()->editQuietHoursButton()->click();
             return content->permissionCard()->quietHoursEditor() != nullptr;
         }},
        {"friend-records", friendList(FriendReminderListPresentation::records)},
        {"friend-contacts", friendList(FriendReminderListPresentation::contacts)},
    };
    VellomarkMainWindow& window = app->mainWindow();
    const QSize defaultSize(1180, 904);
    // On the test's small screen the window's smallest size is the one its content asks for.
    const QSize smallest = window.minimumSize();
    EXPECT_EQ(smallest, window.minimumSizeHint());
    EXPECT_GE(smallest.width(), root().minimumWidth());
    EXPECT_GE(smallest.height(), root().minimumHeight() + window.menuBar()->sizeHint().height());
    for (const Surface& surface : surfaces) {
        SCOPED_TRACE(surface.name);
        ui::LanguageSource::shared().setLanguage(AppLanguage::English);
        window.resize(defaultSize);
        settle();
        ASSERT_TRUE(surface.show(*this));
        settle();
        for (const QSize size : {defaultSize, smallest}) {
            for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
                ui::LanguageSource::shared().setLanguage(language);
                window.resize(size);
                settle();
                const QString where =
                    QString::fromLatin1(surface.name) + QLatin1Char(' ') + QString::number(window.width()) +
                    QLatin1Char('x') + QString::number(window.height()) +
                    (language == AppLanguage::English ? QStringLiteral(" en") : QStringLiteral(" zh"));
                EXPECT_EQ(test::cutTexts(&window), QStringList{}) << where.toStdString();
                EXPECT_EQ(test::shortTexts(&window), QStringList{}) << where.toStdString();
                EXPECT_EQ(sidewaysScrolling(&window), QStringList{}) << where.toStdString();
                if (!qEnvironmentVariableIsEmpty("VELLOMARK_RENDER_DIR")) {
                    test::writeRenderIfRequested(
                        test::renderWidget(window),
                        QString::fromLatin1(surface.name) +
                            (size == defaultSize ? QStringLiteral("-default") : QStringLiteral("-smallest")) +
                            (language == AppLanguage::English ? QStringLiteral("-en")
                                                              : QStringLiteral("-zh")));
                }
            }
        }
        // Back to a window without sheets for the next surface.
        for (ui::SheetPresenter* sheet : ui::SheetPresenter::sheetsOn(&window)) {
            sheet->dismiss();
        }
        for (ui::SheetPresenter* sheet : window.findChildren<ui::SheetPresenter*>()) {
            sheet->dismiss();
        }
        settle();
    }
}

// A title longer than the room beside its pills stays on their line, cut with an ellipsis, in
// the Today table of the real window: nothing of it is drawn under the pills.
TEST_F(MainWindowTextFitTest, ALongTodayTitleStaysOnTheLineOfItsPills)
{
    const QString title = QStringLiteral("Book a meeting room for Friday with the whole design team and the "
                                         "two visitors from the Shanghai office, lunch included");
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = title;
    task.source = TodoTaskSource::CodeAgent;
    task.createdAt = clock.now();
    task.updatedAt = task.createdAt;
    app->environment().taskStore().addTasks({task});
    VellomarkMainWindow& window = app->mainWindow();
    window.resize(1180, 904);
    window.show();
    root().select(RootView::Section::today);
    settle();
    auto* today = currentPage<TodayListView>();
    ASSERT_NE(today, nullptr);
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        for (const TaskSourceTab tab : {TaskSourceTab::All, TaskSourceTab::Agent}) {
            today->selectTab(tab);
            settle();
            TaskListTable* table = today->table();
            ASSERT_NE(table, nullptr);
            int index = -1;
            for (int i = 0; i < table->tasks().size(); ++i) {
                index = table->tasks()[i].title == title ? i : index;
            }
            ASSERT_GE(index, 0) << "the long title is a row of the table, not the next-action card";
            const QRect rowRect = table->rowList()->rowRect(index);
            const TaskTableRow row = table->row(index);
            const TaskTableRow::TaskCell cell =
                row.taskCell(QRectF(rowRect), app->environment().agentRunStore(), AppCopy{language});
            const QFontMetricsF metrics(ui::systemFont(14, ui::FontWeight::semibold));
            // On the pills' line, after them, with less room than the whole title takes.
            EXPECT_NEAR(cell.title.y() - metrics.ascent() + metrics.height() / 2, cell.source.center().y(),
                        1);
            EXPECT_GT(cell.title.x(), cell.source.right());
            EXPECT_LT(cell.titleRoom, metrics.horizontalAdvance(title));
            // Drawn: under the pills the task column is empty.
            const QImage drawn = table->rowList()->grab(rowRect).toImage();
            const TaskTableColumns columns =
                TaskTableColumns::of(QRectF(QPointF(0, 0), QSizeF(rowRect.size())));
            const auto inkedRows = [&](int from, int to) {
                int inked = 0;
                for (int y = std::max(0, from); y < std::min(to, drawn.height()); ++y) {
                    for (int x = qCeil(columns.task.left()); x < qFloor(columns.task.right()); ++x) {
                        const QRgb pixel = drawn.pixel(x, y);
                        inked += qAlpha(pixel) > 200 && qGray(pixel) < 160 ? 1 : 0;
                    }
                }
                return inked;
            };
            const std::string where =
                (language == AppLanguage::English ? "en " : "zh ") + std::to_string(static_cast<int>(tab));
            const int pillsTop = qFloor(cell.source.top() - rowRect.top());
            const int pillsBottom = qCeil(cell.source.bottom() - rowRect.top());
            EXPECT_GT(inkedRows(pillsTop, pillsBottom), 0)
                << where << ": the title is drawn beside the pills";
            EXPECT_EQ(inkedRows(pillsBottom + 3, drawn.height() - 3), 0) << where;
        }
    }
}

} // namespace
} // namespace vellomark
