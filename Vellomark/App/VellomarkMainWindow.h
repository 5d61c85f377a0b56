#pragma once

#include <QMainWindow>

#include <chrono>
#include <functional>

namespace vellomark {

class CaptureHotKeyController;
class CoreDataLocalStore;
class LocalSettingsStore;
class MainWindowConfigurator;
class RootView;
class SavingProblemNotice;
class UserDefaults;
class VellomarkCommands;

// The "main" window: title "Vellomark", identifier "VellomarkMainWindow", the root view
// as its content under the notice of the local store's saving problem (and of a settings
// file that cannot be kept), and the menu commands in its menu bar. Closing it hides it; it
// lives until the process ends.
class VellomarkMainWindow final : public QMainWindow {
    Q_OBJECT

public:
    // The root view works on `settingsStore` and `captureHotKey`; the notice follows
    // `localStore`'s saving problem and tells when `settingsFile` keeps no settings.
    VellomarkMainWindow(LocalSettingsStore& settingsStore, CaptureHotKeyController& captureHotKey,
                        const CoreDataLocalStore& localStore, const UserDefaults& settingsFile,
                        std::function<void()> openSettings, QWidget* parent = nullptr);
    ~VellomarkMainWindow() override;

    RootView& rootView() const { return *rootView_; }
    SavingProblemNotice& savingProblemNotice() const { return *savingProblemNotice_; }
    VellomarkCommands& commands() const { return *commands_; }
    MainWindowConfigurator& configurator() const { return *configurator_; }

    // Runs `work` once, on the event loop's turn after the first frame has been drawn (at
    // once if it has been), or after `undrawnWait` when the window is not drawn by then (its
    // desktop out of view): for start-up work the first frame need not wait for.
    void afterFirstFrame(std::function<void()> work, std::chrono::milliseconds undrawnWait);

signals:
    // The first paint of the window's content has finished.
    void firstPainted();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RootView* rootView_ = nullptr;
    SavingProblemNotice* savingProblemNotice_ = nullptr;
    VellomarkCommands* commands_ = nullptr;
    MainWindowConfigurator* configurator_ = nullptr;
    bool painted_ = false;
};

} // namespace vellomark
