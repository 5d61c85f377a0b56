// The settings window's shortcut pane over the real X11 hot key, for the X11 shortcut test.
// It registers the saved capture hot key, shows the window on the shortcut pane and prints
//     READY <x> <y>
// with the screen position of the record button; then
//     RECORDING
// once a click on it started a recording,
//     SAVED <readable chord>
// each time a new hot key is saved, and
//     CAPTURE_REQUESTED
// each time the registered hot key is pressed. Exit status 2 when it could not start.

#include "Capture/Core/CaptureHotKeyController.h"
#include "Core/LocalSettingsStore.h"
#include "Core/ShortcutKeyToken.h"
#include "Core/TaskStore.h"
#include "Platform/UserDefaults.h"
#include "Settings/SettingsView.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkUi.h"
#include "support/ProbeOutput.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace vellomark;

namespace {

void say(const QString& line)
{
    test::tellTest(line);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return 2;
    }
    ui::initialiseVellomarkUi();
    LocalSettingsStore settingsStore(std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
    TaskStore taskStore{TodoTaskList{}};
    CaptureHotKeyController hotKey(GlobalHotKeyBackend::createForApplication(), settingsStore,
                                   PrivacyLogger(), [] { say(QStringLiteral("CAPTURE_REQUESTED")); });
    hotKey.registerConfiguredHotKeyIfNeeded();
    if (!hotKey.didRegisterHotKey()) {
        return 2;
    }
    QObject::connect(&settingsStore, &LocalSettingsStore::settingsChanged, [](const AppSettings& settings) {
        say(QStringLiteral("SAVED ") + readableShortcutTitle(settings.captureHotKey));
    });

    SettingsServices services;
    services.settingsStore = &settingsStore;
    services.taskStore = &taskStore;
    services.suspendCaptureHotKeyForEditing = [&] { hotKey.suspendForEditing(); };
    services.restoreCaptureHotKeyAfterEditing = [&] { hotKey.restoreAfterEditing(); };
    services.updateCaptureHotKey = [&](const CaptureHotKey& key) { return hotKey.update(key); };
    services.hotKeyRegistrationError = [&] { return hotKey.registrationError(); };
    SettingsView view(services, SettingsPane::Shortcuts);
    // Connected after the window's own handler, so it runs once recording has started.
    QObject::connect(view.recordButton(), &QAbstractButton::clicked, [&view] {
        if (view.isRecordingCaptureHotKey()) {
            say(QStringLiteral("RECORDING"));
        }
    });
    view.move(0, 0);
    view.show();
    view.activateWindow();
    QTimer::singleShot(200, &view, [&view] {
        QWidget* button = view.recordButton();
        const QPoint centre = button->mapToGlobal(button->rect().center());
        say(QStringLiteral("READY %1 %2").arg(centre.x()).arg(centre.y()));
    });
    return application.exec();
}
