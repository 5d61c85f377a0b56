#pragma once

#include "Capture/CapturePipelineServices.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vellomark {

class CaptureHotKeyController;
class CapturePipelineView;
class LocalSettingsStore;

// The main window's content. Each time it is shown it registers the saved capture hot key
// again when that failed before; it follows the navigation notifications and turns flight
// reminders off on the mute command.
class RootView final : public QWidget {
    Q_OBJECT

public:
    enum class Section { Today, Capture, Diagnostics, FriendReminders, Onboarding };

    RootView(LocalSettingsStore& settingsStore, CaptureHotKeyController& captureHotKey,
             QWidget* parent = nullptr);

    Section section() const { return section_; }
    int captureTriggerCounter() const { return captureTriggerCounter_; }
    // What the capture page works with; without it the capture section shows its title only.
    void setCapturePipelineServices(CapturePipelineServices services);
    // The capture page once it has been shown; it then lives as long as this view.
    CapturePipelineView* capturePage() const;
    // Makes the friend-reminders page each time its section is selected; the page is
    // deleted when another section is selected, so it starts over when shown again.
    void setFriendRemindersPageFactory(std::function<QWidget*()> factory);
    QWidget* friendRemindersPage() const { return friendRemindersPage_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void select(Section section);

    LocalSettingsStore& settingsStore_;
    CaptureHotKeyController& captureHotKey_;
    Section section_ = Section::Today;
    int captureTriggerCounter_ = 0;
    QLabel* title_ = nullptr;
    QLabel* page_ = nullptr;
    std::optional<CapturePipelineServices> captureServices_;
    QPointer<CapturePipelineView> capturePage_;
    std::function<QWidget*()> friendRemindersPageFactory_;
    QPointer<QWidget> friendRemindersPage_;
};

} // namespace vellomark
