/*
 * Builds the settings panes and keeps pointers to their controls so that they can be redrawn in
 * place. In the agents pane, a builder creates the widgets, connects their signals to the services
 * and registers an updater that derives what the controls show from the current settings and
 * integration state. A switch handler calls its operation and then refresh(), while longer agent
 * work is started detached and shows up through the integration's own state. Builders must run
 * before the pointers and maps they fill are used.
 */
#pragma once

#include "Core/AppCopy.h"
#include "Settings/Core/AgentIntegrationOperations.h"
#include "Settings/Core/SettingsPane.h"
#include "Settings/SettingsServices.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// Only pointers to these types appear below, so their names are enough here. Code that calls into
// a control includes that control's own header.
class QAbstractButton;
class QScrollArea;

namespace vellomark {

class SettingsCommands;

class SettingsMenuButton;
class SettingsPaneSidebar;
class SettingsSegmentedPicker;
class SettingsStatusPill;
class SettingsSwitch;
class ShortcutKeyChordView;
class ShortcutRecorderHost;
class VellomarkConfirmationDialog;
class VellomarkModalButton;
namespace ui {
class TextLabel;
}

// The settings window: the sidebar of the six panes beside a scrolling detail area with the
// selected pane. Every control reads the settings store when the window redraws (on every
// settings, language or agent-integration change) and changes settings only through the
// operations it was given. The selected pane is not saved.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    // services.settingsStore must be valid, since settings() dereferences it unchecked.
    // services.agentIntegration may be null: the agents pane then shows its providers as not
    // installed and its switches and buttons do nothing.
    SettingsView(SettingsServices services, SettingsPane initialSection, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsPane selectedSection() const { return selectedSection_; }
    void setSelectedSection(SettingsPane pane);
    const std::optional<QString>& exportMessage() const { return exportMessage_; }
    const std::optional<QString>& shortcutMessage() const { return shortcutMessage_; }
    bool isRecordingCaptureHotKey() const { return isRecordingCaptureHotKey_; }
    bool showsClearConfirmation() const;

    // The pane widgets and the controls tests drive.
    QWidget* pane(SettingsPane pane) const { return panes_.at(pane); }
    SettingsPaneSidebar* sidebar() const { return sidebar_; }
    QScrollArea* detailArea() const { return detail_; }
    SettingsSwitch* statusIslandSwitch() const { return islandSwitch_; }
    SettingsMenuButton* statusIslandMenu() const { return islandMenu_; }
    SettingsMenuButton* sortMenu() const { return sortMenu_; }
    SettingsSegmentedPicker* languagePicker() const { return languagePicker_; }
    SettingsStatusPill* versionPill() const { return versionPill_; }
    QAbstractButton* showGuideButton() const;
    QAbstractButton* clearButton() const;
    VellomarkConfirmationDialog* clearConfirmation() const;
    // Rows count from zero. A row past the last switch throws std::out_of_range, and so does -1,
    // which converts to a huge unsigned index.
    SettingsSwitch* flightSwitch(int row) const { return flightSwitches_.at(row); }
    SettingsMenuButton* leadTimeMenu() const { return leadTimeMenu_; }
    SettingsMenuButton* frequencyMenu() const { return frequencyMenu_; }
    ShortcutKeyChordView* captureChord() const { return captureChord_; }
    VellomarkModalButton* recordButton() const { return recordButton_; }
    VellomarkModalButton* defaultShortcutButton() const { return defaultShortcutButton_; }
    ShortcutRecorderHost* recorder() const { return recorder_; }
    ui::TextLabel* shortcutFeedback() const { return shortcutFeedback_; }
    QAbstractButton* exportButton(bool markdown) const;
    ui::TextLabel* exportFeedback() const { return exportFeedback_; }
    // Says that a change could not be saved; hidden until one fails.
    ui::TextLabel* saveNotice() const { return saveNotice_; }

    // The agents pane's controls.
    struct AgentRowControls {
        QWidget* row = nullptr;
        // Also takes the keyboard when the focused control of the row is about to hide or be
        // disabled.
        SettingsStatusPill* pill = nullptr;
        // Enabled only while this provider's hook is installed and no integration activity is
        // running.
        SettingsSwitch* monitoring = nullptr;
        ui::TextLabel* detail = nullptr;
        // One button serves three actions. Its click handler reads the health again instead of
        // remembering the title shown: confirming Codex trust finishes at once and refreshes,
        // while installing and repairing both go through authorizeAgentMonitoring().
        VellomarkModalButton* actionButton = nullptr;
        QWidget* activityRow = nullptr;
        ui::TextLabel* activityText = nullptr;
        ui::TextLabel* upgradeHint = nullptr;
        // Hidden while this provider is uninstalling, and disabled during any other integration
        // activity, even one for another provider.
        VellomarkModalButton* uninstallButton = nullptr;
    };
    // Throws std::out_of_range until agentProviderRow() has built the provider's row.
    const AgentRowControls& agentRow(AgentProvider provider) const { return agentRows_.at(provider); }
    SettingsSwitch* agentMasterSwitch() const { return agentMasterSwitch_; }
    ui::TextLabel* agentMasterSubtitle() const { return agentMasterSubtitle_; }
    QWidget* agentDetectionRow() const { return agentDetectionRow_; }
    VellomarkModalButton* bridgeTestButton() const { return bridgeTestButton_; }
    // Passes every known provider to the uninstall, not just the installed ones, though it is
    // available only when at least one is installed.
    VellomarkModalButton* uninstallAllButton() const { return uninstallAllButton_; }
    // Hidden and empty while the integration has no message. A text that replaces another while
    // the label is visible is announced explicitly.
    ui::TextLabel* agentOutcome() const { return agentOutcome_; }

    // Reads everything again and redraws the controls.
    void refresh();

    // The shortcut pane's operations.
    void toggleCaptureHotKeyRecording();
    void beginCaptureHotKeyEditing();
    void applyCaptureHotKey(const CaptureHotKey& hotKey);
    void applyDefaultCaptureHotKey();
    // The export pane's operations.
    void exportCSV();
    void exportMarkdown();
    // Empties the task list after the confirmation.
    void clearLocalTasks();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // A local variable named copy hides this method, so functions that declare one call
    // this->copy().
    AppCopy copy() const;
    const AppSettings& settings() const { return services_.settingsStore->settings(); }
    // Updaters capture this and read the control pointers when they run, so the controls must
    // exist by then. Registering is not idempotent: building a pane twice would leave two updaters
    // for it.
    void addUpdater(std::function<void()> updater) { updaters_.push_back(std::move(updater)); }
    void showSelectedPane();

    QWidget* generalPane();
    QWidget* privacyPane();
    QWidget* flightPane();
    QWidget* shortcutsPane();
    // Returns a widget without a parent, so the caller has to place it in one that will own it.
    QWidget* agentsPane();
    QWidget* exportPane();
    // Holds a reference into agentRows_ while filling it. That is sound because std::map does not
    // move its elements when other providers are added.
    QWidget* agentProviderRow(AgentProvider provider);
    // Derives the whole row from health, hook presence and idleness. While Installing, for
    // example, the activity line shows, the action button is hidden and no installation problem is
    // looked up. Run keepAgentRowFocus() first, because this disables and hides controls that may
    // hold the keyboard.
    void refreshAgentRow(AgentProvider provider);
    // Moves the keyboard off a row's control that is about to go away or stop taking keys.
    void keepAgentRowFocus(AgentProvider provider);
    // The field and the update command should belong to the same setting, or the switch would show
    // one value and change another.
    SettingsSwitch* flightSettingSwitch(bool AppSettings::*field, bool (SettingsCommands::*update)(bool));
    void presentClearConfirmation();

    // The shortcut recorder's outcomes.
    void invalidCaptureHotKey();
    void cancelCaptureHotKeyEditing();
    void captureHotKeyRecorderDisappeared();
    void copyExport(const QString& text, const QString& format, const QString& message);
    void setLanguage(AppLanguage language);

    SettingsServices services_;
    SettingsPane selectedSection_;
    std::optional<QString> exportMessage_;
    std::optional<QString> shortcutMessage_;
    bool isRecordingCaptureHotKey_ = false;
    // A QPointer becomes null when the dialog is destroyed, so a closed dialog that deletes itself
    // leaves no dangling pointer.
    QPointer<VellomarkConfirmationDialog> clearConfirmation_;

    std::vector<std::function<void()>> updaters_;
    std::map<SettingsPane, QWidget*> panes_;
    SettingsPaneSidebar* sidebar_ = nullptr;
    QScrollArea* detail_ = nullptr;
    ui::TextLabel* saveNotice_ = nullptr;
    SettingsSwitch* islandSwitch_ = nullptr;
    SettingsMenuButton* islandMenu_ = nullptr;
    SettingsMenuButton* sortMenu_ = nullptr;
    SettingsSegmentedPicker* languagePicker_ = nullptr;
    SettingsStatusPill* versionPill_ = nullptr;
    QAbstractButton* showGuide_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    std::vector<SettingsSwitch*> flightSwitches_;
    SettingsMenuButton* leadTimeMenu_ = nullptr;
    SettingsMenuButton* frequencyMenu_ = nullptr;
    ShortcutKeyChordView* captureChord_ = nullptr;
    VellomarkModalButton* recordButton_ = nullptr;
    VellomarkModalButton* defaultShortcutButton_ = nullptr;
    ShortcutRecorderHost* recorder_ = nullptr;
    ui::TextLabel* shortcutFeedback_ = nullptr;
    QAbstractButton* csvButton_ = nullptr;
    QAbstractButton* markdownButton_ = nullptr;
    ui::TextLabel* exportFeedback_ = nullptr;
    std::map<AgentProvider, AgentRowControls> agentRows_;
    SettingsSwitch* agentMasterSwitch_ = nullptr;
    ui::TextLabel* agentMasterSubtitle_ = nullptr;
    QWidget* agentDetectionRow_ = nullptr;
    VellomarkModalButton* bridgeTestButton_ = nullptr;
    VellomarkModalButton* uninstallAllButton_ = nullptr;
    ui::TextLabel* agentOutcome_ = nullptr;
};

} // namespace vellomark
