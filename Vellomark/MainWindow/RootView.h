#pragma once

#include <QWidget>

class QLabel;

namespace vellomark {

class CaptureHotKeyController;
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
};

} // namespace vellomark
