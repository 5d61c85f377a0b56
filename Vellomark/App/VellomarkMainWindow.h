#pragma once

#include <QMainWindow>

#include <functional>

namespace vellomark {

class CaptureHotKeyController;
class LocalSettingsStore;
class MainWindowConfigurator;
class RootView;
class VellomarkCommands;

// The "main" window: title "Vellomark", identifier "VellomarkMainWindow", the root view
// as its content and the menu commands in its menu bar. Closing it hides it; it lives
// until the process ends. `onFirstShown` runs once, the first time it is shown.
class VellomarkMainWindow final : public QMainWindow {
    Q_OBJECT

public:
    // The root view works on `settingsStore` and `captureHotKey`.
    VellomarkMainWindow(LocalSettingsStore& settingsStore, CaptureHotKeyController& captureHotKey,
                        std::function<void()> openSettings, std::function<void()> onFirstShown,
                        QWidget* parent = nullptr);
    ~VellomarkMainWindow() override;

    RootView& rootView() const { return *rootView_; }
    VellomarkCommands& commands() const { return *commands_; }
    MainWindowConfigurator& configurator() const { return *configurator_; }

signals:
    // The first paint of the window's content has finished.
    void firstPainted();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RootView* rootView_ = nullptr;
    VellomarkCommands* commands_ = nullptr;
    MainWindowConfigurator* configurator_ = nullptr;
    std::function<void()> onFirstShown_;
    bool painted_ = false;
};

} // namespace vellomark
