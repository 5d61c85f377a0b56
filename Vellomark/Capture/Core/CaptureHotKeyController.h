#pragma once

#include "Capture/Core/GlobalHotKeyMonitor.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

// The capture hot key of the application: it owns the one hot-key monitor, registers the
// saved key (once, until a registration succeeds), suspends it while the shortcut pane
// records a new one, restores it, and registers and saves a recorded key. A failed
// registration never throws: it becomes `registrationError()`, a text in the user's
// language (read from the settings at the moment of the failure), plus one error log line.
// GUI thread only.
class CaptureHotKeyController final : public QObject {
    Q_OBJECT

public:
    // `onPressed` runs on the GUI thread each time the registered key is pressed.
    CaptureHotKeyController(std::unique_ptr<GlobalHotKeyBackend> backend, LocalSettingsStore& settingsStore,
                            PrivacyLogger logger, std::function<void()> onPressed, QObject* parent = nullptr);
    ~CaptureHotKeyController() override;

    // Registers the saved key unless one is registered already. The failure line carries
    // no metadata.
    void registerConfiguredHotKeyIfNeeded();
    // Releases the key while the user records a new one and clears the error.
    void suspendForEditing();
    // Registers the saved key again without writing it.
    void restoreAfterEditing();
    // Registers `hotKey` (normalised to its preset) and saves it; false, with the saved key
    // unchanged, when it could not be registered. A key registered while the settings cannot
    // be written stays registered and chosen for this run.
    bool update(const CaptureHotKey& hotKey);

    bool didRegisterHotKey() const { return didRegisterHotKey_; }
    // The last registration failure in the user's language; shown by the shortcut pane.
    const std::optional<QString>& registrationError() const { return registrationError_; }

signals:
    void registrationErrorChanged();

private:
    // Registers the normalised `hotKey` and, with `persist`, saves it; throws the monitor's
    // error and then changes nothing.
    void apply(const CaptureHotKey& hotKey, bool persist);
    QString localizedRegistrationMessage(const std::exception_ptr& error, const CaptureHotKey& hotKey) const;
    void reportFailure(const std::exception_ptr& error, const CaptureHotKey& hotKey,
                       const PrivacyLogMetadata& metadata);
    void setRegistrationError(std::optional<QString> message);

    GlobalHotKeyMonitor monitor_;
    LocalSettingsStore& settingsStore_;
    PrivacyLogger logger_;
    std::function<void()> onPressed_;
    bool didRegisterHotKey_ = false;
    std::optional<QString> registrationError_;
};

} // namespace vellomark
