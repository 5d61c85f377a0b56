/*
 * Drives a real settings window by clicks, keys and the wheel, and checks what it shows against
 * what it writes. The fixture builds each window from one rig, so stored settings, recorded calls,
 * clipboard and log carry over when a test opens another window. A typical step clears the
 * recorded calls, acts on a control, then compares the calls, the store and the control. Tests
 * that run in two languages start their second pass with whatever the first one left behind, and
 * some expected values depend on that.
 */
#include "Settings/SettingsMenuButton.h"
#include "Settings/SettingsPaneButton.h"
#include "Settings/SettingsPaneSidebar.h"
#include "Settings/SettingsSegmentedPicker.h"
#include "Settings/SettingsStatusPill.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTestRig.h"
#include "UI/FocusRing.h"
#include "UI/LanguageSource.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkConfirmationDialog.h"
#include "support/AccessibilityAudit.h"
#include "support/BlockedFolder.h"
#include "support/KeyboardWalk.h"
#include "support/RenderOutput.h"
#include "support/Waits.h"
#include "support/WheelDelivery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QFocusFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vellomark {
namespace {

// Holds the rig and the window open at the moment. A test asks for a window on a pane and then
// acts on it; a later request replaces the window but keeps the rig.
class SettingsViewTest : public ::testing::Test {
protected:
    // The language source is shared by the whole process. Restoring it here also works when a
    // failed assertion ends a test early.
    void TearDown() override { ui::LanguageSource::shared().setLanguage(AppLanguage::English); }

    // Declared before the window so that it is destroyed after it; the window holds plain pointers
    // into the rig.
    test::SettingsRig rig;
    std::unique_ptr<SettingsView> view;

    // Opening again destroys the previous window, so references and control pointers taken from it
    // must not be used afterwards. The new window is built before the old one goes, which means
    // the two exist together for a moment.
    SettingsView& open(SettingsPane pane)
    {
        view = std::make_unique<SettingsView>(rig.services(), pane);
        view->show();
        return *view;
    }
    // Opens the window on `pane` in `language`, active for the keyboard.
    AppCopy openActive(AppLanguage language, SettingsPane pane)
    {
        // Both places are set before the window exists, so that it is in this language from the
        // start. The copy returned gives the tests their expected texts in the same language.
        ui::LanguageSource::shared().setLanguage(language);
        rig.settingsStore.updateLanguage(language);
        open(pane);
        // Keyboard focus only works in the active window, and showing a window does not guarantee
        // that it becomes active.
        QApplication::setActiveWindow(view.get());
        return AppCopy{language};
    }
};

// The pane asked for decides three things together: the selected section, the marked sidebar
// button and the page that is visible. A click on another sidebar button has to move the section
// and the page as well.
TEST_F(SettingsViewTest, OpensOnItsPaneWithThatSidebarItemSelected)
{
    SettingsView& settings = open(SettingsPane::Shortcuts);
    EXPECT_EQ(settings.selectedSection(), SettingsPane::Shortcuts);
    EXPECT_TRUE(settings.sidebar()->button(SettingsPane::Shortcuts)->isSelected());
    EXPECT_FALSE(settings.sidebar()->button(SettingsPane::General)->isSelected());
    // Asks about visibility relative to the window, so the answer does not depend on whether the
    // desktop really shows it.
    EXPECT_FALSE(settings.pane(SettingsPane::General)->isVisibleTo(&settings));
    EXPECT_TRUE(settings.pane(SettingsPane::Shortcuts)->isVisibleTo(&settings));
    settings.sidebar()->button(SettingsPane::Export)->click();
    EXPECT_EQ(settings.selectedSection(), SettingsPane::Export);
    EXPECT_TRUE(settings.pane(SettingsPane::Export)->isVisibleTo(&settings));
}

// Each control writes through its own operation and nothing else; showing a value writes
// nothing.
TEST_F(SettingsViewTest, EachRowWritesThroughItsOwnOperationOnly)
{
    SettingsView& settings = open(SettingsPane::General);
    // Filling the controls from the stored settings must not look like a user's choice.
    EXPECT_TRUE(rig.calls.isEmpty());
    // The order matters, because the cases share one window and one store. "Same value" cases
    // repeat the choice made just before them, and the second click on the island switch undoes
    // the first. The sort menu has options 0 to 2, so choosing 3 there does nothing, while 3 is
    // valid for the lead time.
    const struct {
        const char* name;
        std::function<void()> act;
        QStringList calls;
    } cases[] = {
        {"island switch off",
         [&] { settings.statusIslandSwitch()->click(); },
         {"island hidden", "willChange"}},
        {"island switch on",
         [&] { settings.statusIslandSwitch()->click(); },
         {"island centered", "willChange"}},
        {"island menu",
         [&] { settings.statusIslandMenu()->popup()->selectOption(1); },
         {"island menuBarOnly", "willChange"}},
        {"island menu same value", [&] { settings.statusIslandMenu()->popup()->selectOption(1); }, {}},
        {"sort menu", [&] { settings.sortMenu()->popup()->selectOption(2); }, {"sort created", "willChange"}},
        {"sort menu outside", [&] { settings.sortMenu()->popup()->selectOption(3); }, {}},
        {"guide", [&] { settings.showGuideButton()->click(); }, {"guide"}},
        {"flights", [&] { settings.flightSwitch(0)->click(); }, {"flights 0", "willChange"}},
        {"sound", [&] { settings.flightSwitch(1)->click(); }, {"sound 0", "willChange"}},
        {"deadline", [&] { settings.flightSwitch(2)->click(); }, {"deadline 0", "willChange"}},
        {"silence", [&] { settings.flightSwitch(3)->click(); }, {"silence 0", "willChange"}},
        {"lead time",
         [&] { settings.leadTimeMenu()->popup()->selectOption(3); },
         {"lead fourHours", "willChange"}},
        {"lead time same", [&] { settings.leadTimeMenu()->popup()->selectOption(3); }, {}},
        {"frequency",
         [&] { settings.frequencyMenu()->popup()->selectOption(0); },
         {"frequency low", "willChange"}},
    };
    for (const auto& entry : cases) {
        rig.calls.clear();
        entry.act();
        // The whole list is compared, so an additional write by another control fails as well.
        // With reminders switched off by the "flights" case, the switches after it still have to
        // write.
        EXPECT_EQ(rig.calls, entry.calls) << entry.name;
    }
    // The recorded calls show only that a command was asked. The store shows that the real command
    // also carried the change out.
    const AppSettings& stored = rig.settingsStore.settings();
    EXPECT_EQ(stored.statusIslandMode, StatusIslandMode::MenuBarOnly);
    EXPECT_FALSE(stored.flightReminderSoundEnabled);
    EXPECT_FALSE(stored.flightReminderAtDeadlineEnabled);
    EXPECT_FALSE(stored.conservativeFlightSilenceEnabled);
    // The expected log line names the metadata key `enabled`; the value itself is not part of what
    // is looked for.
    EXPECT_TRUE(
        rig.log.contains(QStringLiteral("event=flight_reminder_sound_updated metadata_keys=enabled")));
    EXPECT_TRUE(
        rig.log.contains(QStringLiteral("event=flight_reminder_deadline_updated metadata_keys=enabled")));
    EXPECT_TRUE(rig.log.contains(
        QStringLiteral("event=flight_reminder_conservative_silence_updated metadata_keys=enabled")));
}

// The switch stands for two visible modes but brings back only one. From the menu bar mode, off
// gives `Hidden` and on again gives `Centered`, so the earlier mode is not remembered.
TEST_F(SettingsViewTest, IslandSwitchIsOnForTheMenuBarModeAndComesBackCentred)
{
    // Stored before the window opens, to check how the switch and the menu start out and not how
    // they react.
    rig.settingsStore.updateStatusIslandMode(StatusIslandMode::MenuBarOnly);
    SettingsView& settings = open(SettingsPane::General);
    EXPECT_TRUE(settings.statusIslandSwitch()->isOn());
    EXPECT_EQ(settings.statusIslandMenu()->selectedTitle(), QStringLiteral("Menu bar icon"));
    settings.statusIslandSwitch()->click();
    EXPECT_EQ(rig.settingsStore.settings().statusIslandMode, StatusIslandMode::Hidden);
    EXPECT_FALSE(settings.statusIslandSwitch()->isOn());
    settings.statusIslandSwitch()->click();
    EXPECT_EQ(rig.settingsStore.settings().statusIslandMode, StatusIslandMode::Centered);
    // A change made elsewhere shows in the open window.
    rig.settingsStore.updateDefaultTodaySortMode(DefaultTodaySortMode::Due);
    // The window has to follow the store without a click: both the title and the index move to the
    // due time option.
    EXPECT_EQ(settings.sortMenu()->selectedTitle(), QStringLiteral("By due time"));
    EXPECT_EQ(settings.sortMenu()->popup()->currentIndex(), 1);
}

TEST_F(SettingsViewTest, LanguageChangeRedrawsEveryTextAndDropsTheMessages)
{
    SettingsView& settings = open(SettingsPane::General);
    // Produces one message from the export and one from the shortcut editor, so there is something
    // for the language change to drop.
    settings.exportCSV();
    settings.beginCaptureHotKeyEditing();
    // Without this the later checks for missing messages would also pass if none had ever
    // appeared.
    ASSERT_TRUE(settings.exportMessage() && settings.shortcutMessage());
    SettingsSegmentedPicker* picker = settings.languagePicker();
    // Clicks the middle of the second segment, which is Chinese.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentCentre(1));
    // The click writes the language to the store. The rig does not pass it on to the shared
    // source, so the test does that step before looking at the texts.
    ui::LanguageSource::shared().setLanguage(rig.settingsStore.settings().language);
    EXPECT_EQ(rig.settingsStore.settings().language, AppLanguage::Chinese);
    EXPECT_FALSE(settings.exportMessage());
    EXPECT_FALSE(settings.shortcutMessage());
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("设置"));
    EXPECT_EQ(settings.sidebar()->button(SettingsPane::Flight)->text(), QStringLiteral("飞行提醒"));
    // This title is the same in both languages, so it must not change with the others.
    EXPECT_EQ(settings.sidebar()->button(SettingsPane::Agents)->text(), QStringLiteral("Agents"));
    EXPECT_EQ(settings.sortMenu()->selectedTitle(), QStringLiteral("按优先级"));
    // Choosing the language already shown writes nothing.
    rig.calls.clear();
    // Segment 1 is already the selected one after the first click, so this is a click without a
    // change.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentCentre(1));
    EXPECT_TRUE(rig.calls.isEmpty());
}

// Scrolling the panes with the wheel moves the page and never a setting; a menu that has the
// keyboard focus still takes the wheel.
TEST_F(SettingsViewTest, TheWheelScrollsThePanesAndChoosesOnlyInAFocusedMenu)
{
    SettingsView& settings = open(SettingsPane::General);
    // At its smallest size the window is lower than the panes, which gives the wheel something to
    // scroll.
    settings.resize(settings.minimumSize());
    QApplication::setActiveWindow(&settings);
    const auto menuIndex = [](SettingsMenuButton* menu) { return menu->popup()->currentIndex(); };
    // The controls and their values come from functions, so they are read when a case runs. `menu`
    // separates the pop-ups, which take the wheel when focused, from the language picker, for
    // which only scrolling is checked.
    const struct {
        const char* name;
        SettingsPane pane;
        std::function<QWidget*()> control;
        std::function<int()> value;
        bool menu;
    } cases[] = {
        {"island position", SettingsPane::General, [&] { return settings.statusIslandMenu()->popup(); },
         [&] { return menuIndex(settings.statusIslandMenu()); }, true},
        {"default sorting", SettingsPane::General, [&] { return settings.sortMenu()->popup(); },
         [&] { return menuIndex(settings.sortMenu()); }, true},
        {"language", SettingsPane::General, [&] { return settings.languagePicker(); },
         [&] { return settings.languagePicker()->selectedIndex(); }, false},
        {"lead time", SettingsPane::Flight, [&] { return settings.leadTimeMenu()->popup(); },
         [&] { return menuIndex(settings.leadTimeMenu()); }, true},
        {"frequency", SettingsPane::Flight, [&] { return settings.frequencyMenu()->popup(); },
         [&] { return menuIndex(settings.frequencyMenu()); }, true},
    };
    QScrollBar* scroll = settings.detailArea()->verticalScrollBar();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        settings.setSelectedSection(entry.pane);
        // Lets the layout of the newly selected pane settle, so that the scroll range belongs to
        // it and not to the pane before.
        QApplication::processEvents();
        // A pane that fits the window could not scroll, and the scroll checks below would then say
        // nothing about the wheel.
        ASSERT_GT(scroll->maximum(), 0) << "the pane is taller than the window";
        // A copy of the settings, so that the comparison after the wheel is not one of the live
        // settings with themselves.
        const AppSettings before = rig.settingsStore.settings();
        const int value = entry.value();
        rig.calls.clear();
        // Back to the top, so that a position above 0 can only come from this turn of the wheel.
        scroll->setValue(0);
        test::turnWheel(entry.control());
        EXPECT_GT(scroll->value(), 0) << "the pane scrolled";
        EXPECT_EQ(entry.value(), value);
        EXPECT_TRUE(rig.calls.isEmpty());
        // The empty call list covers changes made through the commands; this also covers a write
        // that went round them.
        EXPECT_EQ(rig.settingsStore.settings(), before);
        // The picker is finished after the first half; the second half is about pop-ups with the
        // focus.
        if (!entry.menu) {
            continue;
        }
        scroll->setValue(0);
        // The same turn of the wheel on the same control now has to choose an option and leave the
        // page where it is. Only the focus differs between the two halves.
        entry.control()->setFocus(Qt::TabFocusReason);
        test::turnWheel(entry.control());
        EXPECT_NE(entry.value(), value) << "a focused menu chose";
        EXPECT_FALSE(rig.calls.isEmpty());
        EXPECT_EQ(scroll->value(), 0);
        // The next case starts by checking an unfocused control, so no menu may keep the focus.
        entry.control()->clearFocus();
    }
}

// A change that cannot be saved stands for the run: every control shows it, and a message in
// the interface language says it is not kept; the next change that is saved takes the
// message away.
TEST_F(SettingsViewTest, AChangeThatCannotBeSavedStandsAndSaysSo)
{
    const struct {
        AppLanguage language;
        const char* message;
    } cases[] = {
        {AppLanguage::English, "This change applies until Vellomark quits: settings are not being saved."},
        {AppLanguage::Chinese, "此更改在 Vellomark 退出前有效：设置目前无法保存。"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.message);
        // The first pass leaves the island on the menu bar and the sound off. Both are put back so
        // that the choices below are real changes again, and the assertions also show that saving
        // works before it is blocked.
        ASSERT_TRUE(rig.settingsStore.updateLanguage(entry.language));
        ASSERT_TRUE(rig.settingsStore.updateStatusIslandMode(StatusIslandMode::Centered));
        ASSERT_TRUE(rig.settingsStore.updateFlightReminderSoundEnabled(true));
        SettingsView& settings = open(SettingsPane::General);
        // Remembered so that the test can tell that the menu moved without spelling out its title
        // in two languages.
        const QString islandTitle = settings.statusIslandMenu()->selectedTitle();
        EXPECT_FALSE(settings.saveNotice()->isVisibleTo(&settings));
        {
            // Blocks the folder of the defaults file for this scope only. Leaving the scope ends
            // the block, which the last part of the test relies on.
            const test::BlockedFolder blocked(QFileInfo(rig.defaults->filePath()).absolutePath());
            // If the block did not take hold, the changes would be saved and no notice would be
            // due.
            ASSERT_TRUE(blocked.isBlocked());
            settings.statusIslandMenu()->popup()->selectOption(1);
            EXPECT_NE(settings.statusIslandMenu()->selectedTitle(), islandTitle);
            EXPECT_EQ(settings.statusIslandMenu()->popup()->currentIndex(), 1);
            // The store keeps the new value in memory although writing the file failed, so the
            // controls and the rest of the program still agree.
            EXPECT_EQ(rig.settingsStore.settings().statusIslandMode, StatusIslandMode::MenuBarOnly);
            // A second failed change, through another kind of control, has to stand in the same
            // way and leave the notice up.
            settings.flightSwitch(1)->click();
            EXPECT_FALSE(settings.flightSwitch(1)->isOn());
            EXPECT_FALSE(rig.settingsStore.settings().flightReminderSoundEnabled);
            EXPECT_TRUE(settings.saveNotice()->isVisibleTo(&settings));
            EXPECT_EQ(settings.saveNotice()->text(), QString::fromUtf8(entry.message));
        }
        // The folder can be written again, so this is the first change that is saved, and it takes
        // the notice away.
        settings.sortMenu()->popup()->selectOption(1);
        EXPECT_FALSE(settings.saveNotice()->isVisibleTo(&settings));
        EXPECT_EQ(rig.settingsStore.settings().defaultTodaySortMode, DefaultTodaySortMode::Due);
        // Puts the sorting back for the second pass. Left on `Due`, choosing option 1 there would
        // be no change, nothing would be saved and the notice would stay.
        ASSERT_TRUE(rig.settingsStore.updateDefaultTodaySortMode(DefaultTodaySortMode::Priority));
    }
}

// The button only opens a confirmation. Cancelling keeps the tasks and confirming removes them,
// while a direct call to `clearLocalTasks` asks nothing.
TEST_F(SettingsViewTest, ClearEmptiesTheTaskListAfterConfirmationOnly)
{
    TodoTask kept;
    kept.id = QUuid::createUuid();
    kept.title = QStringLiteral("Keep");
    // Copied from the kept task and then given its own id and a deletion time, so the list holds
    // one live and one deleted task.
    TodoTask deleted = kept;
    deleted.id = QUuid::createUuid();
    deleted.deletedAt = rig.clock.now();
    rig.taskStore.setTasks({kept, deleted});
    SettingsView& settings = open(SettingsPane::Privacy);
    settings.show();
    settings.clearButton()->click();
    // The next line uses the dialog, so the test stops here if there is none.
    ASSERT_NE(settings.clearConfirmation(), nullptr);
    settings.clearConfirmation()->cancelButton()->click();
    // The dialog goes away some time after the click. Waiting for it also makes sure that the next
    // dialog checked is a new one.
    ASSERT_TRUE(test::waitUntil([&] { return settings.clearConfirmation() == nullptr; }));
    // Both tasks are counted, the one marked as deleted included.
    EXPECT_EQ(rig.taskStore.tasks().size(), 2);

    settings.clearButton()->click();
    ASSERT_NE(settings.clearConfirmation(), nullptr);
    settings.clearConfirmation()->destructiveButton()->click();
    // The list is emptied some time after the click, so the test waits for the result.
    ASSERT_TRUE(test::waitUntil([&] { return rig.taskStore.tasks().isEmpty(); }));
    EXPECT_TRUE(rig.log.contains(QStringLiteral("event=local_tasks_cleared metadata_keys=count")));
    // An empty list is saved and logged again.
    settings.clearLocalTasks();
    // Two lines: one from the confirmed clearing and one from the direct call on the empty list.
    // The cancelled attempt left none.
    EXPECT_EQ(rig.log.lines().filter(QStringLiteral("local_tasks_cleared")).size(), 2);
    // Clearing is about tasks only; the settings still equal a fresh set.
    EXPECT_EQ(rig.settingsStore.settings(), AppSettings{});
}

TEST_F(SettingsViewTest, ExportsEveryTaskDeletedOnesIncludedAndReplacesTheClipboard)
{
    TodoTask first;
    first.id = QUuid::createUuid();
    // A title with a comma, quotation marks and a line break, each of which forces quoting in CSV.
    first.title = QStringLiteral("Plan, \"draft\"\nreview");
    first.createdAt = rig.clock.now();
    first.updatedAt = first.createdAt;
    // The same task with its own id, title and deletion time, to show that deleted tasks are
    // exported too.
    TodoTask gone = first;
    gone.id = QUuid::createUuid();
    gone.title = QStringLiteral("Gone");
    gone.deletedAt = rig.clock.now();
    rig.taskStore.setTasks({first, gone});
    SettingsView& settings = open(SettingsPane::Export);
    // The flag picks the format: false is the CSV button, true the Markdown one.
    settings.exportButton(false)->click();
    EXPECT_TRUE(rig.clipboard.startsWith(
        QStringLiteral("id,title,detail,status,priority,due_at,created_at,updated_at\n")));
    // The field is wrapped in quotation marks, the inner ones are doubled, and the line break
    // stays inside the field as it is.
    EXPECT_TRUE(rig.clipboard.contains(QStringLiteral("\"Plan, \"\"draft\"\"\nreview\"")));
    EXPECT_TRUE(rig.clipboard.contains(QStringLiteral("Gone")));
    // The count includes the deleted task, so it matches the number of rows copied.
    EXPECT_EQ(settings.exportMessage(), QStringLiteral("Copied CSV for 2 tasks."));
    EXPECT_TRUE(settings.exportFeedback()->isVisibleTo(&settings));
    settings.exportButton(true)->click();
    EXPECT_TRUE(rig.clipboard.contains(QStringLiteral("Gone")));
    EXPECT_EQ(settings.exportMessage(), QStringLiteral("Copied 2 tasks."));
    EXPECT_TRUE(rig.log.contains(QStringLiteral("event=tasks_exported metadata_keys=count,format")));
    // The message survives a pane switch.
    settings.setSelectedSection(SettingsPane::General);
    // Leaving the pane and coming back must not clear or rebuild the message; it belongs to the
    // window, not to one visit.
    settings.setSelectedSection(SettingsPane::Export);
    EXPECT_EQ(settings.exportFeedback()->text(), QStringLiteral("Copied 2 tasks."));

    // The same window now exports nothing in the other language, so both the empty case and the
    // language of the message are covered.
    rig.taskStore.setTasks({});
    rig.settingsStore.updateLanguage(AppLanguage::Chinese);
    settings.exportCSV();
    // With no tasks the header stands alone without a line break at its end. The break seen
    // earlier separates the header from the first row.
    EXPECT_EQ(rig.clipboard, QStringLiteral("id,title,detail,status,priority,due_at,created_at,updated_at"));
    EXPECT_EQ(settings.exportMessage(), QStringLiteral("已复制 0 个任务的 CSV。"));
}

// The names of the window's Tab stops in order.
QStringList stopNames(QWidget* window)
{
    // Keeps the order and any repeated names, so a failing test can print the real path of the Tab
    // key.
    QStringList names;
    for (const test::TabStop& stop : test::tabStops(window)) {
        names << stop.name;
    }
    return names;
}

QString suffix(AppLanguage language)
{
    return language == AppLanguage::Chinese ? QStringLiteral("zh") : QStringLiteral("en");
}

// Writes the window with the focus ring where the keyboard left it, for the screenshot review.
void writeFocusRender(QWidget& window, const char* kind, AppLanguage language)
{
    // Written only on request. The theme chip in Chinese, for example, becomes
    // "settings-focus-theme-zh".
    test::writeRenderIfRequested(
        test::renderWidget(window),
        QStringLiteral("settings-focus-%1-%2").arg(QLatin1String(kind), suffix(language)));
}

// Every control of every pane has a name in the interface language and a place in the
// keyboard's reach; the buttons that repeat a label say what they act on, with a literal "&".
TEST_F(SettingsViewTest, EveryPaneIsNamedAndReachableInBothLanguages)
{
    // Codex alone gets an installed hook, so its row offers removal while the rows of the other
    // providers offer installation. Both kinds of button name are needed further down.
    rig.agents.installed[AgentProvider::Codex] = true;
    rig.agents.healths[AgentProvider::Codex] = AgentIntegrationOperations::Health::Connected;
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        rig.settingsStore.updateLanguage(language);
        const AppCopy copy{language};
        for (const SettingsPane pane : kAllSettingsPanes) {
            // A new window for each pane, so the check sees the pane as it first opens.
            open(pane);
            QApplication::setActiveWindow(view.get());
            const QString where = suffix(language) + QLatin1Char(' ') + settingsPaneTitle(pane, copy);
            // An empty description means no problems. If there are any, the failure prints them
            // along with the language and pane.
            EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(view.get())).toStdString(), "")
                << where.toStdString();
        }

        // The loop ended on the last pane, so the window is opened again on General for the checks
        // that follow.
        open(SettingsPane::General);
        QApplication::setActiveWindow(view.get());
        // The sidebar is a tab list whose selected tab is the pane shown.
        const QList<test::AccessibleFound> tabs = test::findAccessible(view.get(), QAccessible::PageTab);
        // One tab for each pane. The first is expected to be General, which ties the order of the
        // tabs to the order of the panes.
        ASSERT_EQ(tabs.size(), static_cast<qsizetype>(kAllSettingsPanes.size()));
        EXPECT_EQ(tabs.first().iface->text(QAccessible::Name),
                  settingsPaneTitle(SettingsPane::General, copy));
        EXPECT_TRUE(tabs.first().iface->state().selected);
        EXPECT_FALSE(tabs.last().iface->state().selected);

        // A switch is a check box named after its row; a menu is named after what it sets and
        // reads its choice as the value.
        QAccessibleInterface* island = QAccessible::queryAccessibleInterface(view->statusIslandSwitch());
        EXPECT_EQ(island->role(), QAccessible::CheckBox);
        EXPECT_EQ(island->text(QAccessible::Name),
                  copy.pick("Show status island on launch", "启动时自动显示状态岛"));
        EXPECT_TRUE(island->state().checked);
        // Asked of the pop-up and not of the button around it, because the pop-up is the element
        // that takes part in accessibility.
        QAccessibleInterface* islandPosition =
            QAccessible::queryAccessibleInterface(view->statusIslandMenu()->popup());
        EXPECT_EQ(islandPosition->role(), QAccessible::ComboBox);
        EXPECT_EQ(islandPosition->text(QAccessible::Value), view->statusIslandMenu()->popup()->currentText());
        // The menu's name comes from a separate label in the row, linked by this relation. There
        // has to be exactly one such label, since a second would make the name ambiguous.
        const auto labels = islandPosition->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first().first->text(QAccessible::Name),
                  copy.pick("Status island position", "状态岛位置"));
        // The language is a named group of two radio buttons, the current language checked.
        const QList<test::AccessibleFound> languages =
            test::findAccessible(view.get(), QAccessible::RadioButton, QStringLiteral("English"));
        ASSERT_EQ(languages.size(), 1);
        // The segment is called "English" in both languages, so it can be found by the same name
        // in both passes. It is checked only in the English one.
        EXPECT_EQ(languages.first().iface->state().checked, language == AppLanguage::English);
        EXPECT_EQ(languages.first().iface->parent()->text(QAccessible::Name),
                  copy.pick("App language", "应用语言"));

        // The theme chips are shown, not changed.
        view->setSelectedSection(SettingsPane::Flight);
        // The theme in use is reported as checked and read-only, which tells a screen reader that
        // it can be read but not changed.
        const QList<test::AccessibleFound> chips = test::findAccessible(
            view.get(), QAccessible::RadioButton, copy.pick("Blue pixel plane", "蓝色像素机"));
        ASSERT_EQ(chips.size(), 1);
        EXPECT_TRUE(chips.first().iface->state().checked);
        EXPECT_TRUE(chips.first().iface->state().readOnly);
        const QList<test::AccessibleFound> rocket =
            test::findAccessible(view.get(), QAccessible::RadioButton, copy.pick("Rocket", "火箭"));
        ASSERT_EQ(rocket.size(), 1);
        EXPECT_TRUE(rocket.first().iface->state().disabled);

        view->setSelectedSection(SettingsPane::Export);
        // Builds the expected name from the row title. In Chinese "CSV Export" first becomes "CSV
        // 导出" and then "复制 CSV 导出"; in English it is "Copy CSV Export".
        for (const char* row : {"CSV Export", "Markdown Export"}) {
            const QString name =
                copy.pick("Copy ", "复制 ") +
                (language == AppLanguage::Chinese
                     ? QString::fromUtf8(row).replace(QStringLiteral(" Export"), QStringLiteral(" 导出"))
                     : QString::fromUtf8(row));
            // Exactly one match: none would mean a missing name, and two would mean buttons that
            // cannot be told apart.
            EXPECT_EQ(test::findAccessible(view.get(), QAccessible::Button, name).size(), 1)
                << name.toStdString();
        }

        view->setSelectedSection(SettingsPane::Agents);
        // The two providers without an installed hook. Their buttons share one label, so the
        // provider's name has to be part of the accessible name.
        for (const char* provider : {"Claude Code", "Cursor"}) {
            const QString name =
                copy.pick("Authorize & Install ", "授权并安装 ") + QString::fromUtf8(provider);
            EXPECT_EQ(test::findAccessible(view.get(), QAccessible::Button, name).size(), 1)
                << name.toStdString();
        }
        EXPECT_EQ(
            test::findAccessible(view.get(), QAccessible::Button, copy.pick("Uninstall Codex", "卸载 Codex"))
                .size(),
            1);
    }
}

// Each pop-up button is named after what it sets and reads the option shown as its value; its
// holder is no second element and never reports the focus beside it.
TEST_F(SettingsViewTest, PopUpButtonsAreNamedByWhatTheySet)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy = openActive(language, SettingsPane::General);
        // Built inside the loop because opening a window for the next language destroys the menus
        // these pointers lead to.
        const struct {
            SettingsPane pane;
            SettingsMenuButton* menu;
            QString name;
        } menus[] = {
            {SettingsPane::General, view->statusIslandMenu(),
             copy.pick("Status island position", "状态岛位置")},
            {SettingsPane::General, view->sortMenu(), copy.pick("Default sorting", "默认排序")},
            {SettingsPane::Flight, view->leadTimeMenu(),
             copy.pick("Task flight reminder time", "任务飞机提醒时间")},
            {SettingsPane::Flight, view->frequencyMenu(), copy.pick("Reminder frequency", "提醒频率")},
        };
        for (const auto& entry : menus) {
            SCOPED_TRACE(suffix(language).toStdString() + " " + entry.name.toStdString());
            // Brings up the menu's pane first, since Tab does not reach controls on a hidden page.
            view->setSelectedSection(entry.pane);
            SettingsPopupButton* popup = entry.menu->popup();
            ASSERT_TRUE(test::tabTo(view.get(), entry.name));
            // The focus has to be on the pop-up itself. If the surrounding button took it, the
            // focus would be reported for the wrong element.
            EXPECT_EQ(QApplication::focusWidget(), popup);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(popup);
            ASSERT_NE(iface, nullptr);
            EXPECT_EQ(iface->role(), QAccessible::ComboBox);
            EXPECT_EQ(iface->text(QAccessible::Name), entry.name);
            // Rules out that the next comparison succeeds with two empty texts.
            EXPECT_FALSE(popup->currentText().isEmpty());
            EXPECT_EQ(iface->text(QAccessible::Value), popup->currentText());
            EXPECT_TRUE(iface->state().focused);
            // The choice may appear only as a value. A second combo box named after it would be
            // read out as another control.
            EXPECT_TRUE(
                test::findAccessible(view.get(), QAccessible::ComboBox, popup->currentText()).isEmpty());
            // The button around the pop-up has an accessible object too. It must neither repeat
            // the choice as its name nor claim the focus.
            QAccessibleInterface* holder = QAccessible::queryAccessibleInterface(entry.menu);
            ASSERT_NE(holder, nullptr);
            EXPECT_NE(holder->text(QAccessible::Name), popup->currentText());
            EXPECT_FALSE(holder->state().focused);
            // The option chosen by the keyboard is the new value.
            const int before = popup->currentIndex();
            // Moves down unless the last option is shown. Of three options, index 0 goes down to
            // 1, while index 2 goes up to 1, so the key has an effect whatever the previous pass
            // left selected.
            QTest::keyClick(popup, before + 1 < popup->count() ? Qt::Key_Down : Qt::Key_Up);
            EXPECT_NE(popup->currentIndex(), before);
            // After the choice the name stays and only the value follows.
            EXPECT_EQ(iface->text(QAccessible::Name), entry.name);
            EXPECT_EQ(iface->text(QAccessible::Value), popup->currentText());
        }
    }
}

// The flight theme: the one theme there is can be reached and shows its ring; the dimmed ones
// tell a screen reader why they cannot be chosen, in the interface language.
TEST_F(SettingsViewTest, TheFlightThemeChoiceIsReachedAndTheDimmedThemesSayWhy)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy = openActive(language, SettingsPane::Flight);
        const QString blue = copy.pick("Blue pixel plane", "蓝色像素机");
        ASSERT_TRUE(test::tabTo(view.get(), blue));
        // Tab found the chip by its name, so the focused widget is the chip, and the remaining
        // checks use it directly.
        QWidget* chip = QApplication::focusWidget();
        ASSERT_NE(chip, nullptr);
        EXPECT_TRUE(ui::showsFocusRing(chip));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(chip);
        EXPECT_EQ(iface->role(), QAccessible::RadioButton);
        EXPECT_TRUE(iface->state().checked);
        EXPECT_TRUE(iface->state().focusable);
        // The ring is drawn in this window too, although the window that drew the last one is
        // gone.
        const QRect chipFrame(chip->mapTo(view.get(), QPoint()), chip->size());
        // Only rings that belong to this window are collected. A ring left with an earlier window
        // would be missing here, whatever the chip says about showing one.
        const QList<QFocusFrame*> rings = view->findChildren<QFocusFrame*>();
        // One visible ring that encloses the chip is enough. The chip's frame was mapped to the
        // window first, so that both rectangles can be compared.
        EXPECT_TRUE(std::any_of(rings.begin(), rings.end(), [&](const QFocusFrame* ring) {
            return ring->isVisible() && ring->geometry().contains(chipFrame);
        }));
        writeFocusRender(*view, "theme", language);
        // The dimmed chips are looked up by name and not reached with Tab, because a disabled
        // control takes no focus.
        for (const QString& dimmed : {copy.pick("Rocket", "火箭"), copy.pick("Dragon", "神龙")}) {
            const QList<test::AccessibleFound> found =
                test::findAccessible(view.get(), QAccessible::RadioButton, dimmed);
            ASSERT_EQ(found.size(), 1);
            EXPECT_TRUE(found.first().iface->state().disabled);
            // The description is where a screen reader finds the reason; being disabled alone
            // would not explain it.
            EXPECT_EQ(found.first().iface->text(QAccessible::Description),
                      copy.pick("Not available yet: this version flies the blue pixel plane only.",
                                "暂不可用：此版本只提供蓝色像素机。"));
        }
    }
}

// Tab reaches the selected pane in the sidebar and every control of the pane; the arrows move
// between the panes, Space picks one, and Space or Return work each control.
TEST_F(SettingsViewTest, TheKeyboardAloneChangesEverySetting)
{
    // One rig serves both passes, so the second starts with the switches as the first left them.
    // Expected calls are therefore worked out from the current state where that matters.
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy = openActive(language, SettingsPane::General);
        const QStringList general = stopNames(view.get());
        for (const QString& expected :
             {settingsPaneTitle(SettingsPane::General, copy),
              copy.pick("Show status island on launch", "启动时自动显示状态岛"),
              copy.pick("Status island position", "状态岛位置"), copy.pick("App language", "应用语言"),
              copy.pick("Show Guide", "查看引导")}) {
            // Looks for the expected names and allows others between them; on failure the whole
            // list of stops is printed.
            EXPECT_TRUE(general.contains(expected)) << expected.toStdString() << " in\n"
                                                    << general.join(QLatin1Char('\n')).toStdString();
        }
        // Only the selected pane's button is a Tab stop.
        EXPECT_FALSE(general.contains(settingsPaneTitle(SettingsPane::Privacy, copy)));

        // The sidebar: Down moves, Space opens the pane.
        SettingsPaneButton* generalButton = view->sidebar()->button(SettingsPane::General);
        ASSERT_TRUE(test::tabTo(view.get(), settingsPaneTitle(SettingsPane::General, copy)));
        EXPECT_TRUE(ui::showsFocusRing(generalButton));
        writeFocusRender(*view, "sidebar", language);
        // An arrow moves only the focus. Privacy has it now, but General stays the open pane until
        // a key picks the other.
        QTest::keyClick(generalButton, Qt::Key_Down);
        EXPECT_TRUE(view->sidebar()->button(SettingsPane::Privacy)->hasFocus());
        EXPECT_EQ(view->selectedSection(), SettingsPane::General);
        // Sent to whichever widget has the focus, so the step works only if the arrow really moved
        // it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(view->selectedSection(), SettingsPane::Privacy);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        // Return presses the button the way a click does, a moment later.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The wait lets the delayed click happen; checking at once would still see Privacy.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->selectedSection() == SettingsPane::General; },
                                    test::kGenerousWaitMs));

        // A switch with Space.
        rig.calls.clear();
        ASSERT_TRUE(
            test::tabTo(view.get(), copy.pick("Show status island on launch", "启动时自动显示状态岛")));
        EXPECT_TRUE(ui::showsFocusRing(view->statusIslandSwitch()));
        writeFocusRender(*view, "switch", language);
        // Read before the key is pressed, because it decides which call to expect. The first pass
        // finds the switch on and hides the island; the second finds it off and centres it.
        const bool wasOn = view->statusIslandSwitch()->isOn();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // `value(0)` gives an empty text when nothing was recorded, so a key without effect shows
        // as a mismatch and not as a crash.
        EXPECT_EQ(rig.calls.value(0),
                  wasOn ? QStringLiteral("island hidden") : QStringLiteral("island centered"));

        // A menu takes the focus on its pop-up and shows the ring there.
        ASSERT_TRUE(test::tabTo(view.get(), copy.pick("Status island position", "状态岛位置")));
        EXPECT_EQ(QApplication::focusWidget(), view->statusIslandMenu()->popup());
        EXPECT_TRUE(ui::showsFocusRing(view->statusIslandMenu()->popup()));
        writeFocusRender(*view, "menu", language);

        // The language: as in a group of radio buttons, an arrow picks the segment reached.
        rig.calls.clear();
        ASSERT_TRUE(test::tabTo(view.get(), copy.pick("App language", "应用语言")));
        EXPECT_EQ(QApplication::focusWidget(), view->languagePicker());
        writeFocusRender(*view, "segment", language);
        // The arrow points towards the other language: Chinese lies to the right of English.
        QTest::keyClick(view->languagePicker(),
                        language == AppLanguage::English ? Qt::Key_Right : Qt::Key_Left);
        const AppLanguage other =
            language == AppLanguage::English ? AppLanguage::Chinese : AppLanguage::English;
        // Only the first entry is compared, since the announcement of the change follows it in the
        // list.
        EXPECT_EQ(rig.calls.value(0), QStringLiteral("language ") + toRaw(other));
        EXPECT_EQ(rig.settingsStore.settings().language, other);
        // Puts the stored language back, because the names expected in the rest of this pass are
        // in `language`.
        rig.settingsStore.updateLanguage(language);

        // Every pane's controls are reached once it is open.
        const struct {
            SettingsPane pane;
            QStringList expected;
        } panes[] = {
            {SettingsPane::Privacy, {copy.pick("Clear all local data...", "清除所有本地数据...")}},
            {SettingsPane::Flight,
             {copy.pick("Enable flight reminders", "启用飞行提醒"), copy.pick("Reminder sound", "提醒声音"),
              copy.pick("Remind again at due time", "截止时再次提醒"),
              copy.pick("Task flight reminder time", "任务飞机提醒时间"),
              copy.pick("Reminder frequency", "提醒频率"),
              copy.pick("Silence during full screen / casting", "全屏/投屏时静音"),
              copy.pick("Blue pixel plane", "蓝色像素机")}},
            {SettingsPane::Agents,
             {copy.pick("Authorize & Install Claude Code", "授权并安装 Claude Code"),
              copy.pick("Authorize & Install Cursor", "授权并安装 Cursor")}},
            {SettingsPane::Export,
             {copy.pick("Copy CSV Export", "复制 CSV 导出"),
              copy.pick("Copy Markdown Export", "复制 Markdown 导出")}},
        };
        for (const auto& entry : panes) {
            // The stops are collected after the switch, since a pane offers its controls to Tab
            // only while it is open.
            view->setSelectedSection(entry.pane);
            const QStringList names = stopNames(view.get());
            for (const QString& expected : entry.expected) {
                EXPECT_TRUE(names.contains(expected)) << expected.toStdString() << " in\n"
                                                      << names.join(QLatin1Char('\n')).toStdString();
            }
            // Only the enabled theme chip is a Tab stop.
            EXPECT_FALSE(names.contains(copy.pick("Rocket", "火箭")));
            EXPECT_FALSE(names.contains(copy.pick("Dragon", "神龙")));
        }

        // A flight switch with Return, and the export's copy button.
        rig.calls.clear();
        view->setSelectedSection(SettingsPane::Flight);
        ASSERT_TRUE(test::tabTo(view.get(), copy.pick("Reminder sound", "提醒声音")));
        // The first language's pass turned the sound off; the second turns it back on.
        const QString soundToggled = QStringLiteral("sound %1").arg(!view->flightSwitch(1)->isOn());
        // The expected call was worked out before this key: "sound 0" if the switch was on, "sound
        // 1" if it was off. Return acts with a delay, so the test waits for the call and looks for
        // it anywhere in the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.calls.contains(soundToggled); }, test::kGenerousWaitMs))
            << rig.calls.join(QLatin1Char(',')).toStdString();
        view->setSelectedSection(SettingsPane::Export);
        ASSERT_TRUE(test::tabTo(view.get(), copy.pick("Copy CSV Export", "复制 CSV 导出")));
        writeFocusRender(*view, "button", language);
        rig.clipboard.clear(); // the first language's pass copied the same export
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Any text counts here, since the clipboard was emptied just before the key; the content
        // of the export is checked in its own test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.clipboard.isEmpty(); }, test::kGenerousWaitMs));
    }
}

} // namespace
} // namespace vellomark
