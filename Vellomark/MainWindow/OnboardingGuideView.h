#pragma once

#include "Core/AgentRun.h"
#include "Core/AppCopy.h"
#include "MainWindow/Core/OnboardingStep.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace vellomark {

class LocalSettingsStore;
class OnboardingAgentOperations;
class OnboardingStepIndicator;
class ScreenRecordingPermission;
class TelemetryClient;
class VellomarkModalShell;

namespace ui {
class ActivityIndicator;
class LanguageSource;
class TextLabel;
} // namespace ui

// What the first-launch guide works with.
struct OnboardingGuideServices {
    // The capture hot key and whether agent monitoring is on.
    LocalSettingsStore* settingsStore = nullptr;
    const TelemetryClient* telemetry = nullptr;
    // Only ever asked for its preflight answer: the guide never requests access.
    std::shared_ptr<const ScreenRecordingPermission> screenRecording;
    // Where the desktop lets the user grant screen access; none where it has no such place.
    std::optional<QUrl> screenRecordingSettingsUrl;
    std::function<void(const QUrl&)> openUrl;
    // Agent detection and installation; without them the guide behaves as if detection found
    // no agent.
    OnboardingAgentOperations* agentOperations = nullptr;
};

// The first-launch guide: a fixed-size sheet that walks a new user through screen access,
// the capture-to-Today loop, privacy and reminders, and, when local coding agents were found,
// the consent to install agent monitoring. It ends only through its three actions (finish,
// open Settings, open the agent settings), never by itself. Hooks are installed only when
// the user presses "Authorize & Install" on the agent step.
class OnboardingGuideView final : public QWidget {
    Q_OBJECT

public:
    OnboardingGuideView(OnboardingGuideServices services, std::function<void()> onFinish,
                        std::function<void()> onOpenSettings, std::function<void()> onOpenAgentSettings,
                        ui::LanguageSource& language, QWidget* parent = nullptr);
    ~OnboardingGuideView() override;

    OnboardingStep step() const { return step_; }
    bool screenRecordingGranted() const { return screenRecordingGranted_; }
    bool hasOpenedScreenRecordingSettings() const { return hasOpenedScreenRecordingSettings_; }
    bool permissionCheckFailed() const { return permissionCheckFailed_; }

    // The current sequence, computed afresh from the detected agents.
    QList<OnboardingStep> steps() const;
    std::optional<OnboardingStep> nextStep() const;
    std::optional<OnboardingStep> previousStep() const;
    AgentOnboardingStepState agentStepState() const;
    bool isInstalling() const;
    // The detected agents' names joined by ", " in English and "、" in Chinese.
    QString detectedProviderNames(const AppCopy& copy) const;
    QString primaryButtonTitle(const AppCopy& copy) const;
    QString primaryButtonSystemImage() const;

    // The footer's actions.
    void handlePrimaryAction();
    void advanceOrFinish();
    void skip();
    void goBack();
    // The shell's close handler: finishes the guide unless an installation runs. The guide
    // shows no close button and Escape leaves it open (its sheet refuses the user's own
    // dismissal); Skip is the way out.
    void closeGuide();
    void openScreenRecordingSettings(const QString& source, bool clearsPermissionCheckFailure);
    // Asks the preflight again (when shown and when the application becomes active).
    void refreshPermission();

    VellomarkModalShell* shell() const { return shell_; }
    OnboardingStepIndicator* indicator() const { return indicator_; }
    QWidget* body() const { return body_; }
    ui::TextLabel* stepTitleView() const { return stepTitle_; }
    QString tileSymbol() const;
    QAbstractButton* skipButton() const { return skip_; }
    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* settingsButton() const { return settings_; }
    QAbstractButton* primaryButton() const { return primary_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool anyAgentDetected() const;
    int snapshotCount() const;
    void setStep(OnboardingStep step);
    void refresh();
    QWidget* makeBody(const AppCopy& copy);
    QCoro::Task<void> authorize(QList<AgentProvider> providers);

    OnboardingGuideServices services_;
    std::function<void()> onFinish_;
    std::function<void()> onOpenSettings_;
    std::function<void()> onOpenAgentSettings_;
    ui::LanguageSource& language_;

    OnboardingStep step_ = OnboardingStep::permission;
    bool screenRecordingGranted_ = false;
    bool hasOpenedScreenRecordingSettings_ = false;
    bool permissionCheckFailed_ = false;

    VellomarkModalShell* shell_ = nullptr;
    QVBoxLayout* contentColumn_ = nullptr;
    QVBoxLayout* stepColumn_ = nullptr;
    OnboardingStepIndicator* indicator_ = nullptr;
    // The step the indicator was last set to.
    OnboardingStep indicatorStep_ = OnboardingStep::permission;
    QWidget* tile_ = nullptr;
    ui::TextLabel* stepTitle_ = nullptr;
    QPointer<QWidget> body_;
    QAbstractButton* skip_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QAbstractButton* settings_ = nullptr;
    ui::ActivityIndicator* spinner_ = nullptr;
    QAbstractButton* primary_ = nullptr;
};

} // namespace vellomark
