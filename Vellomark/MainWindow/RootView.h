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
    // Builds the Today page; it is made each time the Today section is selected and goes
    // when another section is. Without it the Today section shows its title only.
    void setTodayPageFactory(std::function<QWidget*()> factory);
    QWidget* todayPage() const { return todayPage_; }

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
    std::function<QWidget*()> todayPageFactory_;
    QPointer<QWidget> todayPage_;
};

} // namespace vellomark
