/*
 * Walks the first-launch guide through its steps and checks what it shows, which buttons work and
 * which services it calls. The permission, the telemetry and the agent operations are fakes, and
 * the guide's callbacks only raise counters, so a test can tell finishing, skipping and opening
 * settings apart. The usual route is permission, capture, reminders and, once agents are detected,
 * a fourth agents step. Later tests cover what a screen reader hears and whether the step bar and
 * the shortcut caps fit their space.
 */
#include "Core/LocalSettingsStore.h"
#include "MainWindow/OnboardingGuideView.h"
#include "MainWindow/OnboardingPermissionCallout.h"
#include "MainWindow/OnboardingShortcutBullet.h"
#include "MainWindow/OnboardingStatusPill.h"
#include "MainWindow/OnboardingStepIndicator.h"
#include "MainWindowTestSupport.h"
#include "UI/LanguageSource.h"
#include "UI/SheetPresenter.h"
#include "UI/TextLabel.h"
#include "support/AccessibilityAudit.h"
#include "support/AccessibleEventLog.h"
#include "support/FakeScreenRecordingPermission.h"
#include "support/KeyboardWalk.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// Every text shown by the guide's body, in order.
QStringList bodyTexts(const OnboardingGuideView& guide)
{
    QStringList texts;
    // The search covers the whole subtree and ignores visibility, so a text counts as gone only
    // when its label is gone or changed, not when it is hidden.
    for (const ui::TextLabel* label : guide.body()->findChildren<ui::TextLabel*>()) {
        texts.append(label->text());
    }
    return texts;
}

bool bodyShows(const OnboardingGuideView& guide, const QString& text)
{
    // Matches a label's complete text, not a part of it, so callers must give the full sentence.
    return bodyTexts(guide).contains(text);
}

class OnboardingGuideTest : public test::IsolatedHomeTest {
protected:
    // Builds a guide wired to the fixture's fakes. The callbacks capture the fixture, so the guide
    // must not outlive the test.
    std::unique_ptr<OnboardingGuideView> makeGuide()
    {
        OnboardingGuideServices services;
        services.settingsStore = &settings;
        services.telemetry = &telemetry;
        services.screenRecording = permission;
        services.screenRecordingSettingsUrl = QUrl(QStringLiteral("settings://privacy/screen-recording"));
        // Counts the request instead of opening anything.
        services.openUrl = [this](const QUrl&) { ++openedSettings; };
        services.agentOperations = &agents;
        // The three callbacks differ only by position: finished, general settings, agent settings.
        // Swapping two would still compile, so the separate counters are what tells them apart.
        auto guide = std::make_unique<OnboardingGuideView>(
            services, [this] { ++finished; }, [this] { ++openedGeneralSettings; },
            [this] { ++openedAgentSettings; }, language);
        guide->resize(720, 560);
        return guide;
    }
    // The guide in `shown`, on screen and active.
    std::unique_ptr<OnboardingGuideView> shownGuide(AppLanguage shown)
    {
        // Set before the guide is built, so its first texts are already in the wanted language.
        language.setLanguage(shown);
        auto guide = makeGuide();
        guide->show();
        QApplication::setActiveWindow(guide.get());
        // Lets the show and activation events arrive before a test looks at focus or names.
        QCoreApplication::processEvents();
        return guide;
    }
    QString primaryTitle(const OnboardingGuideView& guide) const { return guide.primaryButton()->text(); }
    // Also a check: an event of another kind fails the test, and std::get throws if the source is
    // not a string.
    std::vector<QString> promptSources() const
    {
        std::vector<QString> sources;
        for (const auto& event : telemetry.events) {
            EXPECT_EQ(event.event, TelemetryEvent::PermissionScreenRecordingPrompted);
            sources.push_back(std::get<QString>(event.properties.at(QStringLiteral("source")).value));
        }
        return sources;
    }
    // Walks from the permission step (access granted) to the reminders step.
    void toReminders(OnboardingGuideView& guide)
    {
        guide.handlePrimaryAction();
        guide.handlePrimaryAction();
        // A failed assertion inside a helper leaves only the helper; the calling test would carry
        // on from the wrong step.
        ASSERT_EQ(guide.step(), OnboardingStep::reminders);
    }

    LocalSettingsStore settings{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
    test::RecordingTelemetry telemetry;
    // Access is granted by default, so most tests can walk straight on. Tests of the refused state
    // change it before they build the guide.
    std::shared_ptr<test::FakeScreenRecordingPermission> permission =
        std::make_shared<test::FakeScreenRecordingPermission>(true);
    test::FakeOnboardingAgentOperations agents;
    ui::LanguageSource language;
    int finished = 0;
    int openedGeneralSettings = 0;
    int openedAgentSettings = 0;
    int openedSettings = 0;
};

TEST_F(OnboardingGuideTest, PermissionStepOpensSettingsThenReportsTheFailedCheck)
{
    permission->setGranted(false);
    auto guide = makeGuide();
    EXPECT_EQ(guide->tileSymbol(), QStringLiteral("lock.shield"));
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Open Privacy Settings"));

    // The first press only opens the settings. No check has been made yet, so no failure is shown,
    // but the button now offers one.
    guide->handlePrimaryAction();
    EXPECT_EQ(openedSettings, 1);
    EXPECT_TRUE(guide->hasOpenedScreenRecordingSettings());
    EXPECT_FALSE(guide->permissionCheckFailed());
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Check Permission"));

    // The second press checks, finds access still refused, reports it and opens the settings once
    // more, which is why the counter reads 2.
    guide->handlePrimaryAction();
    EXPECT_EQ(guide->step(), OnboardingStep::permission);
    EXPECT_TRUE(guide->permissionCheckFailed());
    EXPECT_EQ(openedSettings, 2);
    EXPECT_TRUE(
        bodyShows(*guide, QStringLiteral("Vellomark still cannot see the permission. Confirm the toggle is "
                                         "enabled, then restart the app if the system asks for it.")));

    // The callout's own button clears the failure.
    auto* callout = guide->body()->findChild<OnboardingPermissionCallout*>();
    // Looked up by type inside the current step; the calls below need it to exist.
    ASSERT_NE(callout, nullptr);
    EXPECT_EQ(callout->pill()->style(), OnboardingStatusPillStyle::warning);
    callout->settingsButton()->click();
    EXPECT_FALSE(guide->permissionCheckFailed());
    // Each opening is recorded with the place it came from: twice the primary button, then the
    // callout's own.
    EXPECT_EQ(promptSources(),
              (std::vector<QString>{"onboarding_primary", "onboarding_primary", "onboarding_first_step"}));

    // Coming back with access granted turns the step without a click.
    permission->setGranted(true);
    // The fake does not announce the change, so this call stands for the moment the guide asks
    // again.
    guide->refreshPermission();
    EXPECT_TRUE(guide->screenRecordingGranted());
    EXPECT_EQ(guide->tileSymbol(), QStringLiteral("checkmark.shield"));
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Next"));
    // The changed answer rebuilt the step, so the earlier pointer belongs to the old body and must
    // not be used again.
    callout = guide->body()->findChild<OnboardingPermissionCallout*>();
    EXPECT_EQ(callout->pill()->style(), OnboardingStatusPillStyle::ready);
    // With access granted there is nothing left to open, so the callout's button is disabled.
    EXPECT_FALSE(callout->settingsButton()->isEnabled());
    guide->handlePrimaryAction();
    EXPECT_EQ(guide->step(), OnboardingStep::capture);
}

TEST_F(OnboardingGuideTest, ShowingOrActivatingKeepsTheStepUnlessThePermissionChanged)
{
    // The guide asks for the permission again whenever it is shown or the application comes
    // to the front; the step is built again only when the answer changed.
    auto guide = makeGuide();
    // A QPointer turns null when its widget is destroyed. A raw address could be reused by the new
    // body and make a rebuilt step look unchanged.
    const QPointer<QWidget> built = guide->body();
    guide->show();
    guide->refreshPermission();
    // Showing and refreshing gave the same answer as before, so the very same body widget must
    // still be there.
    EXPECT_EQ(guide->body(), built.data());

    permission->setGranted(false);
    guide->refreshPermission();
    EXPECT_FALSE(guide->screenRecordingGranted());
    EXPECT_NE(guide->body(), built.data());
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Open Privacy Settings"));
}

TEST_F(OnboardingGuideTest, WithoutASettingsPlaceNothingHappens)
{
    permission->setGranted(false);
    // The settings address, the opener, the store and the agent operations stay unset, so the
    // guide must also cope without them.
    OnboardingGuideServices services;
    services.screenRecording = permission;
    services.telemetry = &telemetry;
    OnboardingGuideView guide(services, {}, {}, {}, language);
    guide.handlePrimaryAction();
    // A press that could open nothing must not count as opened; otherwise the next press would
    // report a failed check for settings the user never saw.
    EXPECT_FALSE(guide.hasOpenedScreenRecordingSettings());
    EXPECT_TRUE(telemetry.events.empty());
    EXPECT_EQ(guide.step(), OnboardingStep::permission);
}

TEST_F(OnboardingGuideTest, RemindersStepWaitsForDetectionAndGrowsWhenAgentsAppear)
{
    auto guide = makeGuide();
    toReminders(*guide);
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Detecting Code Agents…"));
    // No snapshot has arrived, so neither the agents step nor local mode can be offered yet.
    EXPECT_FALSE(guide->primaryButton()->isEnabled());
    EXPECT_TRUE(bodyShows(*guide, QStringLiteral("Checking this computer for supported Code Agents…")));
    EXPECT_TRUE(guide->settingsButton()->isVisibleTo(guide.get()));
    // Calling the handler directly goes past the disabled button, so the handler itself has to
    // refuse while detection is running.
    guide->handlePrimaryAction();
    EXPECT_EQ(guide->step(), OnboardingStep::reminders);

    // Detection finishes late, between two steps: the sequence grows to four.
    agents.finishDetection({AgentProvider::ClaudeCode, AgentProvider::Codex});
    // The step on screen stays the same while the bar gains a fourth item, and the button changes
    // from waiting to Next.
    EXPECT_EQ(guide->indicator()->items().size(), 4);
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Next"));
    EXPECT_FALSE(bodyShows(*guide, QStringLiteral("Checking this computer for supported Code Agents…")));
    guide->handlePrimaryAction();
    EXPECT_EQ(guide->step(), OnboardingStep::agents);
    EXPECT_EQ(guide->agentStepState(), AgentOnboardingStepState::providersDetected);
    // English punctuation in English, Chinese in Chinese.
    EXPECT_EQ(guide->detectedProviderNames(AppCopy{AppLanguage::English}),
              QStringLiteral("Claude Code, Codex"));
    // The separator follows the copy passed in: a comma and a space in English, an enumeration
    // comma in Chinese.
    EXPECT_EQ(guide->detectedProviderNames(AppCopy{AppLanguage::Chinese}),
              QString::fromUtf8("Claude Code、Codex"));
    EXPECT_TRUE(bodyShows(*guide, QStringLiteral("Vellomark detected: Claude Code, Codex.")));
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Authorize & Install"));
    // Arriving at the agents step installs nothing; that takes another press.
    EXPECT_EQ(agents.authorizeCalls, 0);
}

TEST_F(OnboardingGuideTest, NoAgentFoundOffersLocalModeWhichFinishes)
{
    auto guide = makeGuide();
    toReminders(*guide);
    // A finished detection with an empty result is not the same as an unfinished one: the sequence
    // stays at three, but the button now works.
    agents.finishDetection({});
    EXPECT_EQ(guide->indicator()->items().size(), 3);
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Start Local Mode"));
    EXPECT_EQ(guide->primaryButtonSystemImage(), QStringLiteral("checkmark"));
    guide->handlePrimaryAction();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(agents.authorizeCalls, 0);
    // Local mode is an ending of its own: it neither authorizes an installation nor records that
    // one was skipped.
    EXPECT_EQ(agents.skipCalls, 0);
}

// Hooks are installed only by the user's press of "Authorize & Install".
TEST_F(OnboardingGuideTest, InstallationRunsOnlyOnConsentAndLocksTheStepWhileRunning)
{
    // Published before the guide exists, so the guide must read the present state when it is built
    // and not depend on a later change signal.
    agents.finishDetection({AgentProvider::Codex});
    auto guide = makeGuide();
    toReminders(*guide);
    guide->handlePrimaryAction();
    ASSERT_EQ(guide->step(), OnboardingStep::agents);
    EXPECT_TRUE(
        bodyShows(*guide, QStringLiteral("Codex app: open Settings > Hooks > User configuration, then trust "
                                         "each pending Vellomark item. Codex CLI: enter /hooks.")));

    guide->handlePrimaryAction();
    // The fake has counted the call and now holds it open, so the checks below see the running
    // state.
    EXPECT_EQ(agents.authorizeCalls, 1);
    // Exactly the detected agents are passed on.
    EXPECT_EQ(agents.lastProviders, (QList<AgentProvider>{AgentProvider::Codex}));
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Installing…"));
    EXPECT_FALSE(guide->primaryButton()->isEnabled());
    EXPECT_FALSE(guide->skipButton()->isEnabled());
    EXPECT_FALSE(guide->backButton()->isEnabled());
    // Both are called directly although their buttons are locked. While an installation runs they
    // must neither finish the guide nor record a skip.
    guide->closeGuide();
    guide->skip();
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(agents.skipCalls, 0);

    // Returns only after the installation has ended, so the checks can follow without waiting.
    agents.finishInstall(false);
    EXPECT_EQ(guide->step(), OnboardingStep::agents);
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Authorize & Install"));
    EXPECT_TRUE(guide->primaryButton()->isEnabled());
    EXPECT_TRUE(
        bodyShows(*guide, QStringLiteral("Installation did not complete. Try again here or open Settings for "
                                         "help.")));
    EXPECT_EQ(openedAgentSettings, 0);

    // A failure unlocks the step, and the same button starts a second attempt.
    guide->handlePrimaryAction();
    agents.finishInstall(true);
    EXPECT_EQ(agents.authorizeCalls, 2);
    // Success leads to the agent settings and not to the finished callback; the failure before it
    // opened nothing.
    EXPECT_EQ(openedAgentSettings, 1);
    EXPECT_EQ(finished, 0);
}

// Each step of the guide, shown as the window's sheet, names every control in both languages
// and lets Tab reach it; the install button reads its "&" and says which agents it installs.
TEST_F(OnboardingGuideTest, EveryStepIsNamedAndReachableInBothLanguages)
{
    // Detected before the guides are built, so each one has four steps from the start.
    agents.finishDetection({AgentProvider::ClaudeCode, AgentProvider::Codex});
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(lang);
        const std::string suffix = lang == AppLanguage::English ? "en" : "zh";
        // A new window for each language, so the guide of the first pass is gone before the second
        // begins.
        QWidget window;
        window.resize(980, 700);
        ui::SheetPresenter::prepareHost(&window);
        std::unique_ptr<OnboardingGuideView> owned = makeGuide();
        OnboardingGuideView* guide = owned.get();
        // release() gives up ownership to the sheet, and the raw pointer is used only while this
        // window exists.
        ui::SheetPresenter::present(&window, owned.release());
        window.show();
        QApplication::setActiveWindow(&window);
        for (const OnboardingStep step : {OnboardingStep::permission, OnboardingStep::capture,
                                          OnboardingStep::reminders, OnboardingStep::agents}) {
            ASSERT_EQ(guide->step(), step) << suffix;
            EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(&window)).toStdString(), "")
                << suffix << " step " << static_cast<int>(step);
            // On the last step a press would start the installation, which is to be done by
            // keyboard below.
            if (step != OnboardingStep::agents) {
                guide->handlePrimaryAction();
            }
        }
        // The spoken name lists the agents, unlike the visible "Authorize & Install", and holds a
        // single "&" where a button label would need it doubled.
        const QString install =
            AppCopy{lang}.pick("Authorize & Install Claude Code, Codex", "授权并安装 Claude Code、Codex");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(guide->primaryButton())->text(QAccessible::Name),
                  install);
        ASSERT_TRUE(test::tabTo(&window, install))
            << test::describeStops(test::tabStops(&window)).toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The key press takes effect after a short delay, hence the wait. The fake is shared by
        // both passes, so the count goes from 1 to 2.
        EXPECT_TRUE(
            test::waitUntil([&] { return agents.authorizeCalls == (lang == AppLanguage::English ? 1 : 2); }));
        // Ends the held installation before the window goes away. Left running, it would make the
        // fake refuse the call of the second pass.
        agents.finishInstall(false);
    }
}

TEST_F(OnboardingGuideTest, AFailedInstallationSaysWhy)
{
    agents.finishDetection({AgentProvider::ClaudeCode, AgentProvider::Codex});
    auto guide = makeGuide();
    toReminders(*guide);
    // The first press moves to the agents step, the second starts the installation.
    guide->handlePrimaryAction();
    guide->handlePrimaryAction();
    // Set before the installation ends, because the guide builds its message when the end is
    // announced. With no problem set it shows only the general advice.
    agents.problem =
        AgentHookProblem{AgentHookProblem::Reason::ReadOnly, QStringLiteral("/h/.codex/hooks.json"), {}};
    agents.finishInstall(false);
    EXPECT_TRUE(bodyShows(
        *guide, QStringLiteral("Installation did not complete: /h/.codex/hooks.json is read-only, so "
                               "Vellomark left it unchanged. Give yourself write permission "
                               "on it, then try again.")))
        << bodyTexts(*guide).join(u'|').toStdString();
    // The failure is worded again from the stored problem, so a message already on screen changes
    // language too.
    language.setLanguage(AppLanguage::Chinese);
    EXPECT_TRUE(bodyShows(*guide, QString::fromUtf8("安装未完成：/h/.codex/hooks.json 是只读文件，Vellomark "
                                                    "未做改动。请先为自己开启它的写权限，再重试。")))
        << bodyTexts(*guide).join(u'|').toStdString();
}

TEST_F(OnboardingGuideTest, NotNowAndCloseRecordTheSkipWithoutInstalling)
{
    agents.finishDetection({AgentProvider::Cursor});
    auto guide = makeGuide();
    toReminders(*guide);
    guide->handlePrimaryAction();
    ASSERT_EQ(guide->step(), OnboardingStep::agents);
    EXPECT_EQ(guide->skipButton()->text(), QStringLiteral("Not now"));
    // On the agents step, skipping is recorded with the agent operations as well as ending the
    // guide.
    guide->skip();
    EXPECT_EQ(agents.skipCalls, 1);
    EXPECT_EQ(finished, 1);
    // Closing counts as the same decision. The guide object is still alive and does not merge the
    // calls, so both counters rise again.
    guide->closeGuide();
    EXPECT_EQ(agents.skipCalls, 2);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(agents.authorizeCalls, 0);

    // Skip on any other step ends the guide at once and records nothing about agents.
    auto second = makeGuide();
    // This guide is still on the permission step, so finished rises to 3 while the skip count
    // stays at 2.
    second->skip();
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(agents.skipCalls, 2);
}

TEST_F(OnboardingGuideTest, MonitoringAlreadyOnContinuesWithoutInstalling)
{
    // Written before the guide is built, so the agents step finds monitoring already on.
    settings.updateAgentMonitoringEnabled(true);
    agents.finishDetection({AgentProvider::ClaudeCode});
    auto guide = makeGuide();
    toReminders(*guide);
    guide->handlePrimaryAction();
    // An agent was detected as well, but the enabled setting takes precedence.
    EXPECT_EQ(guide->agentStepState(), AgentOnboardingStepState::alreadyEnabled);
    EXPECT_EQ(primaryTitle(*guide), QStringLiteral("Continue"));
    EXPECT_EQ(guide->primaryButtonSystemImage(), QStringLiteral("checkmark"));
    // With nothing to install, the button finishes the guide directly.
    guide->handlePrimaryAction();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(agents.authorizeCalls, 0);
}

TEST_F(OnboardingGuideTest, AgentsThatDisappearLeaveNoNeighbours)
{
    agents.finishDetection({AgentProvider::ClaudeCode});
    auto guide = makeGuide();
    toReminders(*guide);
    guide->handlePrimaryAction();
    ASSERT_EQ(guide->step(), OnboardingStep::agents);
    // The sequence shrinks to three while the guide stands on the fourth step, so the current step
    // is no longer part of it.
    agents.finishDetection({});
    // A step outside the sequence has no neighbour to go back to, so the button is hidden instead
    // of leading nowhere.
    EXPECT_FALSE(guide->previousStep().has_value());
    EXPECT_FALSE(guide->backButton()->isVisibleTo(guide.get()));
    const auto items = guide->indicator()->items();
    ASSERT_EQ(items.size(), 3);
    // The bar falls back to showing the first item as reached and marks none as current.
    EXPECT_TRUE(items[0].reached);
    EXPECT_FALSE(items[1].reached);
    EXPECT_FALSE(items[0].current || items[1].current || items[2].current);
    // Skipping must still work here, as it is a way out for the user.
    guide->skip();
    EXPECT_EQ(finished, 1);
}

TEST_F(OnboardingGuideTest, IndicatorBackAndLanguage)
{
    agents.finishDetection({AgentProvider::ClaudeCode});
    auto guide = makeGuide();
    toReminders(*guide);
    const auto items = guide->indicator()->items();
    ASSERT_EQ(items.size(), 4);
    // One connector between each pair of neighbours: four items, three connectors.
    EXPECT_EQ(guide->indicator()->connectorCount(), 3);
    // Reminders is the third item, so the first three count as reached, the current one included.
    EXPECT_TRUE(items[0].reached && items[1].reached && items[2].reached);
    EXPECT_FALSE(items[3].reached);
    EXPECT_TRUE(items[2].current);
    guide->goBack();
    EXPECT_EQ(guide->step(), OnboardingStep::capture);
    // The language changes under a guide that is already built; it must translate its texts and
    // stay on the same step.
    language.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(guide->stepTitleView()->text(), QString::fromUtf8("捕获与确认"));
    EXPECT_EQ(primaryTitle(*guide), QString::fromUtf8("下一步"));
    EXPECT_EQ(guide->skipButton()->text(), QString::fromUtf8("跳过"));
}

TEST_F(OnboardingGuideTest, ShortcutBulletStacksInANarrowColumn)
{
    OnboardingShortcutBullet bullet(CaptureHotKey::defaultKey(), AppCopy{}, nullptr);
    // The same content fits on one line at 900 but not at 320, where stacking makes the bullet
    // taller. A layout that uses heightForWidth() gives it the extra room.
    EXPECT_TRUE(bullet.isSingleLine(900));
    EXPECT_FALSE(bullet.isSingleLine(320));
    EXPECT_GT(bullet.heightForWidth(320), bullet.heightForWidth(900));
    EXPECT_FALSE(bullet.tokens().isEmpty());
}

TEST_F(OnboardingGuideTest, TheGuideSpeaksOfThisDesktop)
{
    // Names that belong to another desktop's settings and features, in both languages. None may
    // appear in the guide's texts here.
    const QStringList foreign = {QStringLiteral("Privacy & Security"), QStringLiteral("Screen Recording"),
                                 QStringLiteral("Apple Vision"), QString::fromUtf8("隐私与安全性"),
                                 QString::fromUtf8("屏幕录制")};
    agents.finishDetection({AgentProvider::Codex});
    for (const AppLanguage shown : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(shown);
        auto guide = makeGuide();
        // Four rounds, because the detected agent adds the fourth step.
        for (int step = 0; step < 4; ++step) {
            QStringList texts = bodyTexts(*guide);
            // The bar's titles come from its items and are added to the body's texts, so both are
            // searched.
            for (const OnboardingStepIndicator::Item& item : guide->indicator()->items()) {
                texts.append(item.title);
            }
            for (const QString& text : texts) {
                for (const QString& word : foreign) {
                    EXPECT_FALSE(text.contains(word)) << text.toStdString();
                }
            }
            // Stops before the press that would start an installation.
            if (guide->step() != OnboardingStep::agents) {
                guide->handlePrimaryAction();
            }
        }
    }
}

// A screen reader hears the step bar as one notice: the current step with its place among the
// guide's steps, in the interface language.
TEST_F(OnboardingGuideTest, TheStepBarNamesTheCurrentStepAndItsPlace)
{
    // No detection result is published in this test, so the guide keeps three steps and "of 3"
    // holds throughout.
    const QList<OnboardingStep> steps{OnboardingStep::permission, OnboardingStep::capture,
                                      OnboardingStep::reminders};
    for (const AppLanguage shown : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(shown == AppLanguage::English ? "en" : "zh");
        const AppCopy copy{shown};
        auto guide = shownGuide(shown);
        for (qsizetype index = 0; index < steps.size(); ++index) {
            ASSERT_EQ(guide->step(), steps[index]);
            // The position is spoken counting from one, so index 0 becomes "Step 1 of 3".
            const QString expected =
                (shown == AppLanguage::English ? QStringLiteral("Step %1 of 3: %2")
                                               : QString::fromUtf8("第 %1 步，共 3 步：%2"))
                    .arg(index + 1)
                    .arg(title(steps[index], copy));
            // Asked for again at each step, because a new step may come with a new bar.
            QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(guide->indicator());
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->role(), QAccessible::Notification);
            EXPECT_EQ(bar->text(QAccessible::Name), expected);
            // Exactly one match: a bar left over from an earlier step would be heard as a second
            // notice.
            EXPECT_EQ(test::findAccessible(guide.get(), QAccessible::Notification, expected).size(), 1);
            // The walk ends at reminders, where the primary button is still waiting for detection.
            if (index + 1 < steps.size()) {
                guide->handlePrimaryAction();
                // Widgets given to deleteLater() go only when this event is delivered, and
                // processEvents() alone does not do that here. Without it, old parts could still
                // be found in the accessible tree.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
            }
        }
        if (shown == AppLanguage::English) {
            // Written out in full, because the expected text above is built with title() and would
            // follow a mistake there.
            EXPECT_EQ(OnboardingStepIndicator(OnboardingStep::permission, steps, copy).spokenText(),
                      QStringLiteral("Step 1 of 3: Screen access"));
        } else {
            EXPECT_EQ(OnboardingStepIndicator(OnboardingStep::permission, steps, copy).spokenText(),
                      QString::fromUtf8("第 1 步，共 3 步：屏幕访问"));
        }
    }
}

// Next and Back from the keyboard: a screen reader hears each new step once, under its new
// name; a refresh that changes no step (a detection, a settings change) says nothing of it.
TEST_F(OnboardingGuideTest, AScreenReaderHearsEachNewStepOnce)
{
    // Settles detection with no agents, so the guide has three steps and the same result later on
    // changes nothing.
    agents.finishDetection({});
    for (const AppLanguage shown : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(shown == AppLanguage::English ? "en" : "zh");
        const AppCopy copy{shown};
        auto guide = shownGuide(shown);
        // The same button is pressed on each step, so it has to survive the change from one step
        // to the next.
        QAbstractButton* primary = guide->primaryButton();
        primary->setFocus(Qt::TabFocusReason);
        // Delivers the focus events before the log is created, so they are not counted as part of
        // the first step.
        QCoreApplication::processEvents();
        test::AccessibleEventLog log;
        // What was said of the step bar since the last call.
        const auto heard = [&] {
            QStringList said;
            for (const test::AccessibleEventLog::Entry& entry : log.entries()) {
                // Other widgets raise events too; only the step bar has this role.
                if (entry.role == QAccessible::Notification) {
                    said << QStringLiteral("%1 %2").arg(
                        entry.type == QAccessible::ObjectShow ? "shown" : "named", entry.name);
                }
            }
            // Empties the log, so each call reports only what was said since the one before.
            log.clear();
            return said;
        };
        const auto step = [&copy](int number, OnboardingStep which) {
            const QString text =
                copy.pick("Step %1 of 3: %2", "第 %1 步，共 3 步：%2").arg(number).arg(title(which, copy));
            // One step is heard as exactly two events in this order: the bar gets its new name,
            // then it is shown. A repeat or a stale name breaks the comparison.
            return QStringList{QStringLiteral("named ") + text, QStringLiteral("shown ") + text};
        };

        QTest::keyClick(primary, Qt::Key_Space);
        EXPECT_EQ(heard(), step(2, OnboardingStep::capture));
        QTest::keyClick(primary, Qt::Key_Space);
        EXPECT_EQ(heard(), step(3, OnboardingStep::reminders));
        agents.finishDetection({});
        // Inverts the stored value, so this is a real settings change and not a write of the same
        // value.
        settings.updateFlightRemindersEnabled(!settings.settings().flightRemindersEnabled);
        QCoreApplication::processEvents();
        // Both changes reach the guide, but the step and its place are the same, so the bar must
        // stay silent.
        EXPECT_EQ(heard(), QStringList()) << "nothing changed for the reader";
        QTest::keyClick(guide->backButton(), Qt::Key_Space);
        // Going back is announced just like going forward.
        EXPECT_EQ(heard(), step(2, OnboardingStep::capture));
    }
}

TEST_F(OnboardingGuideTest, TheStepBarShowsEveryTitleWholeWithFourSteps)
{
    for (const AppLanguage shown : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(shown);
        auto guide = makeGuide();
        // Published after the guide is built, so the bar must make room for a fourth title in a
        // guide that began with three in the first pass.
        agents.finishDetection({AgentProvider::ClaudeCode, AgentProvider::Codex});
        guide->show();
        QCoreApplication::processEvents();
        OnboardingStepIndicator* indicator = guide->indicator();
        ASSERT_EQ(indicator->items().size(), 4);
        // A bar narrower than its own minimum would have to shorten a title.
        EXPECT_GE(indicator->width(), indicator->minimumSizeHint().width());
        // The bar's rectangle in the guide's coordinates, since the bar can be wide enough in
        // itself and still stick out on the right.
        const QRect inGuide(indicator->mapTo(guide.get(), QPoint(0, 0)), indicator->size());
        EXPECT_LE(inGuide.right(), guide->width()) << "the bar is not cut by the guide";
        // The title positions for the width the bar really has, so each right edge can be compared
        // with it.
        const auto layout = indicator->layoutFor(indicator->width());
        for (qsizetype index = 0; index < layout.titles.size(); ++index) {
            EXPECT_LE(layout.titles[index].right(), indicator->width())
                << indicator->items()[index].title.toStdString();
        }
        EXPECT_FALSE(indicator->items().first().title.contains(QStringLiteral("Recording")));
    }
}

TEST_F(OnboardingGuideTest, ShortcutKeyCapsAreJoinedByPlusSigns)
{
    const QList<ShortcutKeyToken> tokens = shortcutTokens(CaptureHotKey::defaultKey());
    ASSERT_EQ(tokens.size(), 3) << "Ctrl, Alt, Space";
    const auto pieces = OnboardingShortcutBullet::capsLayout(tokens);
    // Three caps need two plus signs between them: cap, plus, cap, plus, cap.
    ASSERT_EQ(pieces.size(), 5);
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        // Separators fall on the odd places, 1 and 3, so the row starts and ends with a key.
        EXPECT_EQ(pieces[index].isSeparator, index % 2 == 1) << index;
        if (pieces[index].isSeparator) {
            EXPECT_EQ(pieces[index].text, QStringLiteral("+"));
            EXPECT_GT(pieces[index].frame.width(), 0);
        }
        if (index > 0) {
            // Each piece starts no further left than the end of the one before it; touching is
            // allowed.
            EXPECT_GE(pieces[index].frame.left(), pieces[index - 1].frame.right()) << "no overlap";
        }
    }
}

} // namespace
} // namespace vellomark
