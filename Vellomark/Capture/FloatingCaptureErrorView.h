#pragma once

#include "UI/LanguageSource.h"
#include "UI/VellomarkModalShell.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

namespace ui {
class TextLabel;
}
class TelemetryClient;

// The floating road's error card: the failure's message unchanged, a way to capture again,
// a way to close, when the message is about the Screen Recording permission a way to the
// privacy settings, and, when the owner offers it, a way to paste the text instead. Its own
// texts follow the interface language; the message does not.
class FloatingCaptureErrorView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onRetry;
        std::function<void()> onClose;
        // Opens the desktop's Screen Recording settings (may do nothing).
        std::function<void()> openScreenRecordingSettings;
        // Offered as a Paste Text button when set (the message suggests pasting the text).
        std::function<void()> onPasteText;
    };

    FloatingCaptureErrorView(const QString& message, bool canOpenPrivacySettings, Actions actions,
                             const TelemetryClient& telemetry,
                             ui::LanguageSource& language = ui::LanguageSource::shared(),
                             QWidget* parent = nullptr);

    // The frame metrics of the capture road's small cards (this one and Paste Text).
    static VellomarkModalShellLayout cardLayout();

    QString message() const;
    VellomarkModalShell* shell() const { return shell_; }
    ui::TextLabel* messageView() const { return message_; }
    // Null without the privacy settings button.
    QAbstractButton* privacySettingsButton() const { return privacy_; }
    // Null unless the owner offers Paste Text.
    QAbstractButton* pasteTextButton() const { return paste_; }
    QAbstractButton* closeButton() const { return close_; }
    QAbstractButton* retryButton() const { return retry_; }

private:
    void openScreenRecordingSettings();

    Actions actions_;
    const TelemetryClient& telemetry_;
    VellomarkModalShell* shell_ = nullptr;
    ui::TextLabel* message_ = nullptr;
    QAbstractButton* privacy_ = nullptr;
    QAbstractButton* paste_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QAbstractButton* retry_ = nullptr;
};

} // namespace vellomark
