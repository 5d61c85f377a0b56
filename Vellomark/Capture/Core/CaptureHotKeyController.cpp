/*
 * Keeps the capture hot key registered and turns failed registrations into a message and a log
 * line. Startup, restoring and updating all register through apply, which throws on failure; each
 * catches the error and hands it to reportFailure. suspendForEditing releases the key, and update
 * or restoreAfterEditing registers one again. They share the registered flag and the registration
 * error, whose changes are signalled.
 */
#include "Capture/Core/CaptureHotKeyController.h"

#include "Core/AppCopy.h"
#include "Core/ShortcutKeyToken.h"

namespace vellomark {

namespace {

// The log learns only whether the key is a preset or a custom one, not which keys it consists of.
PrivacyLogValue hotKeyKind(const CaptureHotKey& hotKey)
{
    return PrivacyLogValue::publicText(hotKey.preset ? QStringLiteral("preset") : QStringLiteral("custom"));
}

} // namespace

CaptureHotKeyController::CaptureHotKeyController(std::unique_ptr<GlobalHotKeyBackend> backend,
                                                 LocalSettingsStore& settingsStore, PrivacyLogger logger,
                                                 std::function<void()> onPressed, QObject* parent)
    : QObject(parent), monitor_(std::move(backend)), settingsStore_(settingsStore),
      logger_(std::move(logger)), onPressed_(std::move(onPressed))
{
}

CaptureHotKeyController::~CaptureHotKeyController() = default;

void CaptureHotKeyController::registerConfiguredHotKeyIfNeeded()
{
    // Only a successful apply sets the flag, so after a failed first attempt a later call tries
    // again.
    if (didRegisterHotKey_) {
        return;
    }
    const CaptureHotKey hotKey = settingsStore_.settings().captureHotKey.normalizedToPreset();
    try {
        apply(hotKey, false);
    } catch (const std::exception&) {
        reportFailure(std::current_exception(), hotKey, {});
    }
}

void CaptureHotKeyController::suspendForEditing()
{
    monitor_.unregisterCaptureHotKey();
    // With the flag cleared, registerConfiguredHotKeyIfNeeded would register the saved key again
    // if it ran before the editing ends.
    didRegisterHotKey_ = false;
    setRegistrationError(std::nullopt);
}

void CaptureHotKeyController::restoreAfterEditing()
{
    // A key that update could not register was not written, so the settings still hold the earlier
    // one and this brings it back.
    const CaptureHotKey hotKey = settingsStore_.settings().captureHotKey.normalizedToPreset();
    try {
        apply(hotKey, false);
    } catch (const std::exception&) {
        reportFailure(std::current_exception(), hotKey, {{QStringLiteral("kind"), hotKeyKind(hotKey)}});
    }
}

bool CaptureHotKeyController::update(const CaptureHotKey& hotKey)
{
    const CaptureHotKey normalized = hotKey.normalizedToPreset();
    try {
        apply(normalized, true);
        return true;
    } catch (const std::exception&) {
        reportFailure(std::current_exception(), normalized,
                      {{QStringLiteral("kind"), hotKeyKind(normalized)}});
        return false;
    }
}

void CaptureHotKeyController::apply(const CaptureHotKey& hotKey, bool persist)
{
    const CaptureHotKey normalized = hotKey.normalizedToPreset();
    // Registration comes before everything else: when it throws, the settings, the flag and the
    // current error stay as they were, and a refused key is never saved.
    monitor_.startCaptureHotKey(normalized, [this] {
        if (onPressed_) {
            onPressed_();
        }
    });
    // Startup and restoring pass false for `persist`, and the short circuit then skips the write,
    // since their key came from the settings. A failed write does not undo the registration, so
    // the steps below still run.
    if (persist && !settingsStore_.updateCaptureHotKey(normalized)) {
        // The key works for this run; the window's notice tells why settings are not kept.
        logger_.error(QStringLiteral("capture_hotkey_not_saved"),
                      {{QStringLiteral("kind"), hotKeyKind(normalized)}});
    }
    setRegistrationError(std::nullopt);
    didRegisterHotKey_ = true;
    logger_.info(QStringLiteral("capture_hotkey_registered"),
                 {{QStringLiteral("kind"), hotKeyKind(normalized)}});
}

QString CaptureHotKeyController::localizedRegistrationMessage(const std::exception_ptr& error,
                                                              const CaptureHotKey& hotKey) const
{
    const AppCopy copy{settingsStore_.settings().language};
    try {
        std::rethrow_exception(error);
    } catch (const GlobalHotKeyRegistrationError& registrationError) {
        if (registrationError.kind() == GlobalHotKeyRegistrationError::Kind::HandlerUnavailable) {
            return copy.pick("Unable to enable global shortcuts. Restart Vellomark and try again.",
                             "无法启用全局快捷键。请重启 Vellomark 后再试。");
        }
        // The key named by the error is preferred to the one asked for. It is normalised here
        // because, unlike `hotKey`, it has not been through the callers' normalisation.
        if (registrationError.hotKey()) {
            return copy.shortcutAlreadyInUse(
                readableShortcutTitle(registrationError.hotKey()->normalizedToPreset()));
        }
        return copy.shortcutAlreadyInUse(readableShortcutTitle(hotKey));
    } catch (...) {
        return copy.shortcutAlreadyInUse(readableShortcutTitle(hotKey));
    }
}

void CaptureHotKeyController::reportFailure(const std::exception_ptr& error, const CaptureHotKey& hotKey,
                                            const PrivacyLogMetadata& metadata)
{
    setRegistrationError(localizedRegistrationMessage(error, hotKey));
    logger_.error(QStringLiteral("capture_hotkey_registration_failed"), metadata);
}

void CaptureHotKeyController::setRegistrationError(std::optional<QString> message)
{
    // Repeating the same message, or clearing an error that is already empty, emits nothing, so
    // listeners hear only of real changes.
    if (registrationError_ == message) {
        return;
    }
    registrationError_ = std::move(message);
    emit registrationErrorChanged();
}

} // namespace vellomark
