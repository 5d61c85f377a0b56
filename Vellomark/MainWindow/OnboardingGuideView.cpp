/*
 * Runs the first-launch guide in a modal shell: one step at a time, with a symbol, a title, a body
 * and footer buttons that depend on the current state. The current step and the permission flags
 * are kept here, while detected agents, install progress and settings are read from the services
 * when needed. State changes lead to refresh(), which updates the shell and footer and builds the
 * step's body anew. The list of steps is worked out again at each question, so moving forward or
 * back follows what has been detected by then.
 */
#include "MainWindow/OnboardingGuideView.h"

#include "Core/DetachedTask.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TelemetryClient.h"
#include "MainWindow/Core/OnboardingAgentOperations.h"
#include "MainWindow/OnboardingBulletList.h"
#include "MainWindow/OnboardingPermissionCallout.h"
#include "MainWindow/OnboardingShortcutBullet.h"
#include "MainWindow/OnboardingStepIndicator.h"
#include "Platform/ScreenRecordingPermission.h"
#include "UI/Accessibility.h"
#include "UI/ActivityIndicator.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/RootTheme.h"
#include "UI/ScrollBars.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalShell.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace vellomark {

namespace {

// The values are matched by position, so their order must follow the declaration of
// VellomarkModalShellLayout.
VellomarkModalShellLayout guideLayout()
{
    return {28, 24, 30, 16, 7, 25,    15,   44, 34, 15,   0.045, 30,
            26, 24, 20, 24, 0, 0.085, 0.13, 34, 18, 0.05, 18,    8};
}

// Only the heading and the sentence below it depend on `agentStep`; the remaining fields are the
// same on every step, so switching steps leaves the shell's size and layout settings alone.
VellomarkModalShellFields guideFields(const AppCopy& copy, bool agentStep)
{
    return {agentStep ? copy.pick("Enable Code Agent monitoring", "启用 Code Agent 监控")
                      : copy.pick("Welcome to Vellomark", "欢迎使用 Vellomark"),
            agentStep
                ? copy.pick("Authorize and install once, then Vellomark can monitor local Code Agent tasks "
                            "automatically.",
                            "授权安装后，Vellomark 会自动监听本机 Code Agent 任务。")
                : copy.pick("Check screen access, then set up the capture-to-Today loop.",
                            "先确认屏幕访问，再了解从捕获到今日执行的闭环。"),
            std::nullopt,
            std::nullopt,
            VellomarkModalHeaderBadgeStyle::accent,
            std::nullopt,
            std::nullopt,
            720,
            560,
            {false},
            true,
            true,
            guideLayout()};
}

// The step's symbol, large, on a pale accent tile.
class StepTile final : public QWidget {
public:
    explicit StepTile(QWidget* parent) : QWidget(parent) { setFixedSize(72, 72); }

    void setSymbol(const QString& symbol)
    {
        symbol_ = symbol;
        update();
    }
    const QString& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 8),
                         ui::withOpacity(RootTheme::accent(), 0.1));
        ui::paintSymbol(painter, QRectF(rect()), symbol_, 40, RootTheme::accent(), ui::FontWeight::semibold);
    }

private:
    QString symbol_;
};

// A spinner beside a bold secondary text, shown while detection runs.
QWidget* detectingRow(const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new ui::ActivityIndicator(row), 0, Qt::AlignVCenter);
    auto* label =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::secondaryText(), 0, row);
    label->setText(text);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return row;
}

ui::TextLabel* warningLine(const QString& text, QWidget* parent)
{
    auto* label =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::warning(), 0, parent);
    label->setText(text);
    return label;
}

} // namespace

OnboardingGuideView::OnboardingGuideView(OnboardingGuideServices services, std::function<void()> onFinish,
                                         std::function<void()> onOpenSettings,
                                         std::function<void()> onOpenAgentSettings,
                                         ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), onFinish_(std::move(onFinish)),
      onOpenSettings_(std::move(onOpenSettings)), onOpenAgentSettings_(std::move(onOpenAgentSettings)),
      language_(language)
{
    // Read before the first refresh, so the permission step starts with the real answer. Without a
    // permission service the access counts as not granted.
    screenRecordingGranted_ = services_.screenRecording && services_.screenRecording->preflight();

    auto* content = new QWidget;
    contentColumn_ = new QVBoxLayout(content);
    contentColumn_->setContentsMargins(0, 0, 0, 0);
    contentColumn_->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(22);
    tile_ = new StepTile(content);
    row->addWidget(tile_, 0, Qt::AlignTop);
    stepColumn_ = new QVBoxLayout;
    stepColumn_->setSpacing(14);
    stepTitle_ =
        new ui::TextLabel(ui::systemFont(24, ui::FontWeight::bold), RootTheme::primaryText(), 2, content);
    stepColumn_->addWidget(stepTitle_);
    row->addLayout(stepColumn_, 1);
    contentColumn_->addLayout(row);
    // Takes up the spare height, so a short step stays at the top instead of spreading out.
    contentColumn_->addStretch(1);

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(12);
    skip_ = new VellomarkModalButton(VellomarkModalButtonKind::quiet, QString(), footer);
    back_ = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), footer);
    auto* settings = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), footer);
    settings->setSymbol(QStringLiteral("gearshape"));
    settings_ = settings;
    spinner_ = new ui::ActivityIndicator(footer);
    primary_ = new VellomarkModalButton(VellomarkModalButtonKind::primary, QString(), footer);
    footerRow->addWidget(skip_);
    footerRow->addStretch(1);
    footerRow->addWidget(back_);
    footerRow->addWidget(settings_);
    footerRow->addWidget(spinner_);
    footerRow->addWidget(primary_);
    connect(skip_, &QAbstractButton::clicked, this, &OnboardingGuideView::skip);
    connect(back_, &QAbstractButton::clicked, this, &OnboardingGuideView::goBack);
    connect(settings_, &QAbstractButton::clicked, this, [this] {
        if (onOpenSettings_) {
            onOpenSettings_();
        }
    });
    connect(primary_, &QAbstractButton::clicked, this, &OnboardingGuideView::handlePrimaryAction);

    // The fields given here are only a start: refresh() replaces them with those of the current
    // step and language.
    shell_ = new VellomarkModalShell(
        guideFields(language_.copy(), false), [this] { closeGuide(); }, content, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);
    // The steps scroll when the window is short, but the scroller is no Tab stop: the first
    // stop is a named control.
    ui::makePageScroller(shell_->scrollArea());

    // Both services are optional. Where present, their changes redraw the guide, because
    // detection, installation and the monitoring setting decide which texts, buttons and steps
    // apply.
    if (services_.agentOperations != nullptr) {
        connect(services_.agentOperations, &OnboardingAgentOperations::changed, this,
                &OnboardingGuideView::refresh);
    }
    if (services_.settingsStore != nullptr) {
        connect(services_.settingsStore, &LocalSettingsStore::settingsChanged, this,
                &OnboardingGuideView::refresh);
    }
    // The permission is granted outside the application, so it is checked again when the user
    // comes back to it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            refreshPermission();
        }
    });
    ui::applyLanguage(
        this, [this](const AppCopy&) { refresh(); }, language_);
}

OnboardingGuideView::~OnboardingGuideView() = default;

bool OnboardingGuideView::anyAgentDetected() const
{
    return services_.agentOperations != nullptr &&
           !services_.agentOperations->detectedAgentProviders().isEmpty();
}

// Without an operations service there is no live count of detection results, so the constant takes
// its place in the tests for pending detection.
int OnboardingGuideView::snapshotCount() const
{
    return services_.agentOperations != nullptr ? services_.agentOperations->integrationSnapshotCount()
                                                : onboarding::kDetectedAgentSnapshotCount;
}

// Not cached: the answer depends on whether an agent is detected now, so the list can change while
// the guide is open. nextStep() and previousStep() therefore look up step_ in the current list.
QList<OnboardingStep> OnboardingGuideView::steps() const
{
    return AgentOnboardingPresentationPolicy::firstLaunchSteps(anyAgentDetected());
}

std::optional<OnboardingStep> OnboardingGuideView::nextStep() const
{
    return onboarding::nextStep(steps(), step_);
}

std::optional<OnboardingStep> OnboardingGuideView::previousStep() const
{
    return onboarding::previousStep(steps(), step_);
}

// Combines the monitoring setting, the snapshot count and the detection result into the one state
// that the body, the button's title and symbol, and the button's action all branch on. A missing
// settings store counts as monitoring being off.
AgentOnboardingStepState OnboardingGuideView::agentStepState() const
{
    const bool enabled =
        services_.settingsStore != nullptr && services_.settingsStore->settings().agentMonitoringEnabled;
    return onboarding::agentStepState(enabled, snapshotCount(), anyAgentDetected());
}

bool OnboardingGuideView::isInstalling() const
{
    return services_.agentOperations != nullptr && services_.agentOperations->isInstalling();
}

// Joins the names with the language's own separator, a comma and space or "、". The result is empty
// without an operations service or detected agents.
QString OnboardingGuideView::detectedProviderNames(const AppCopy& copy) const
{
    if (services_.agentOperations == nullptr) {
        return {};
    }
    QStringList names;
    for (AgentProvider provider : services_.agentOperations->detectedAgentProviders()) {
        names.append(displayName(provider));
    }
    return names.join(copy.pick(", ", "、"));
}

// A state that needs its own wording returns early; the others break out to the shared ending.
// With the permission granted, for example, the first case breaks and the title becomes "Next" if
// another step follows, else "Start Local Mode". The wording for a running installation is not
// decided here: refresh() sets it.
QString OnboardingGuideView::primaryButtonTitle(const AppCopy& copy) const
{
    switch (step_) {
    case OnboardingStep::permission:
        if (!screenRecordingGranted_) {
            return hasOpenedScreenRecordingSettings_ ? copy.pick("Check Permission", "检查权限")
                                                     : copy.pick("Open Privacy Settings", "打开隐私设置");
        }
        break;
    case OnboardingStep::reminders:
        if (onboarding::isAwaitingDetection(snapshotCount(), anyAgentDetected())) {
            return copy.pick("Detecting Code Agents…", "正在检测 Code Agent…");
        }
        break;
    case OnboardingStep::agents:
        switch (agentStepState()) {
        case AgentOnboardingStepState::awaitingDetection:
            return copy.pick("Detecting…", "检测中…");
        case AgentOnboardingStepState::providersDetected:
            return copy.pick("Authorize & Install", "授权并安装");
        case AgentOnboardingStepState::noProvidersDetected:
        case AgentOnboardingStepState::alreadyEnabled:
            return copy.pick("Continue", "继续");
        }
        break;
    case OnboardingStep::capture:
        break;
    }
    return nextStep() ? copy.pick("Next", "下一步") : copy.pick("Start Local Mode", "开始本地模式");
}

// Branches in the same way as primaryButtonTitle(). A new step or state has to be handled in both,
// or the symbol and the title will tell different things.
QString OnboardingGuideView::primaryButtonSystemImage() const
{
    switch (step_) {
    case OnboardingStep::permission:
        if (!screenRecordingGranted_) {
            return QStringLiteral("gearshape");
        }
        break;
    case OnboardingStep::reminders:
        if (onboarding::isAwaitingDetection(snapshotCount(), anyAgentDetected())) {
            return QStringLiteral("magnifyingglass");
        }
        break;
    case OnboardingStep::agents:
        switch (agentStepState()) {
        case AgentOnboardingStepState::awaitingDetection:
            return QStringLiteral("magnifyingglass");
        case AgentOnboardingStepState::providersDetected:
            return QStringLiteral("checkmark.shield");
        case AgentOnboardingStepState::noProvidersDetected:
            return QStringLiteral("arrow.right");
        case AgentOnboardingStepState::alreadyEnabled:
            return QStringLiteral("checkmark");
        }
        break;
    case OnboardingStep::capture:
        break;
    }
    return nextStep() ? QStringLiteral("arrow.right") : QStringLiteral("checkmark");
}

QString OnboardingGuideView::tileSymbol() const
{
    switch (step_) {
    case OnboardingStep::permission:
        return screenRecordingGranted_ ? QStringLiteral("checkmark.shield") : QStringLiteral("lock.shield");
    case OnboardingStep::capture:
        return QStringLiteral("viewfinder");
    case OnboardingStep::agents:
        return QStringLiteral("terminal");
    case OnboardingStep::reminders:
        return QStringLiteral("airplane");
    }
    return {};
}

// Does not check that `step` belongs to steps(): advanceOrFinish() and goBack() pass only what
// nextStep() and previousStep() returned.
void OnboardingGuideView::setStep(OnboardingStep step)
{
    step_ = step;
    refresh();
}

// The missing next step is what marks the end, so the guide finishes from whichever step is last
// in the current list. Without a finish callback, nothing happens there.
void OnboardingGuideView::advanceOrFinish()
{
    if (const std::optional<OnboardingStep> next = nextStep()) {
        setStep(*next);
    } else if (onFinish_) {
        onFinish_();
    }
}

// Has to agree with primaryButtonTitle() and with the enabling rules in refresh(), since together
// they decide what the button promises, whether it can be pressed and what a press does.
void OnboardingGuideView::handlePrimaryAction()
{
    switch (step_) {
    case OnboardingStep::permission: {
        // Asked again at the press, since the permission may have been granted since the last
        // check; the same press then moves on.
        refreshPermission();
        if (screenRecordingGranted_) {
            advanceOrFinish();
            return;
        }
        // Must be read before openScreenRecordingSettings() sets the flag. On the first press it
        // is false: the settings open and an old failure is cleared. On a second press without the
        // permission it is true: the failure is recorded, `false` is passed so that it survives
        // the call, and the settings open again.
        const bool openedBefore = hasOpenedScreenRecordingSettings_;
        if (openedBefore) {
            permissionCheckFailed_ = true;
        }
        openScreenRecordingSettings(QStringLiteral("onboarding_primary"), !openedBefore);
        refresh();
        return;
    }
    case OnboardingStep::agents:
        switch (agentStepState()) {
        case AgentOnboardingStepState::noProvidersDetected:
        case AgentOnboardingStepState::alreadyEnabled:
            advanceOrFinish();
            return;
        // refresh() disables the button in this state as well; returning here means that a call by
        // another route does nothing either.
        case AgentOnboardingStepState::awaitingDetection:
            return;
        case AgentOnboardingStepState::providersDetected:
            // The user's explicit consent: the only place the guide installs anything.
            startDetached(authorize(services_.agentOperations->detectedAgentProviders()),
                          "onboarding_agent_setup_task_failed");
            return;
        }
        return;
    case OnboardingStep::reminders:
        if (onboarding::isAwaitingDetection(snapshotCount(), anyAgentDetected())) {
            return;
        }
        advanceOrFinish();
        return;
    case OnboardingStep::capture:
        advanceOrFinish();
        return;
    }
}

// Installs monitoring for `providers` and then shows the outcome. It needs an operations service,
// which it uses without a check. The list is taken by value, so it lives in the coroutine's frame
// and not in the caller's temporary.
QCoro::Task<void> OnboardingGuideView::authorize(QList<AgentProvider> providers)
{
    // The guide may be destroyed while the installation runs. This guarded pointer lives in the
    // coroutine's frame and turns null then, so it is tested after the wait, before any member is
    // touched.
    const QPointer<OnboardingGuideView> self(this);
    auto installation = services_.agentOperations->authorizeAgentMonitoring(std::move(providers));
    const bool installed = co_await std::move(installation);
    if (self == nullptr) {
        co_return;
    }
    // Success leads on to the agent settings without redrawing the guide. Failure stays on the
    // step, and the refresh below lets makeBody() show the message the service reports.
    if (installed) {
        if (self->onOpenAgentSettings_) {
            self->onOpenAgentSettings_();
        }
        co_return;
    }
    self->refresh();
}

// On the agents step only that step is skipped: the service is told, and the guide moves on or
// finishes. On the other steps skipping ends the whole guide. A running installation blocks it.
void OnboardingGuideView::skip()
{
    if (step_ == OnboardingStep::agents) {
        if (isInstalling()) {
            return;
        }
        if (services_.agentOperations != nullptr) {
            services_.agentOperations->skipAgentOnboarding();
        }
        advanceOrFinish();
        return;
    }
    if (onFinish_) {
        onFinish_();
    }
}

// Held back during an installation, so the step that shows its progress and result stays on
// screen. On the first step there is no previous one, and the call does nothing.
void OnboardingGuideView::goBack()
{
    if (step_ == OnboardingStep::agents && isInstalling()) {
        return;
    }
    if (const std::optional<OnboardingStep> previous = previousStep()) {
        setStep(*previous);
    }
}

// Unlike skip(), this ends the guide from any step and never moves on to the next. Closing on the
// agents step still tells the service that the setup was skipped, and a running installation
// blocks closing.
void OnboardingGuideView::closeGuide()
{
    if (isInstalling()) {
        return;
    }
    if (step_ == OnboardingStep::agents && services_.agentOperations != nullptr) {
        services_.agentOperations->skipAgentOnboarding();
    }
    if (onFinish_) {
        onFinish_();
    }
}

void OnboardingGuideView::openScreenRecordingSettings(const QString& source,
                                                      bool clearsPermissionCheckFailure)
{
    // Without a valid link nothing is recorded as opened, so the main button keeps its "Open
    // Privacy Settings" title and does not turn into "Check Permission".
    if (!services_.screenRecordingSettingsUrl || !services_.screenRecordingSettingsUrl->isValid()) {
        return;
    }
    hasOpenedScreenRecordingSettings_ = true;
    // The callout's action clears an earlier failure each time, while the main button clears it
    // only on its first press, so a failed check is still shown after the second.
    if (clearsPermissionCheckFailure) {
        permissionCheckFailed_ = false;
    }
    // Tracked only after the link proved valid. `source` tells the main button's press from the
    // callout's.
    if (services_.telemetry != nullptr) {
        services_.telemetry->track(TelemetryEvent::PermissionScreenRecordingPrompted,
                                   {{QStringLiteral("source"), TelemetryProperty::publicText(source)}});
    }
    if (services_.openUrl) {
        services_.openUrl(*services_.screenRecordingSettingsUrl);
    }
    refresh();
}

// Rereads the permission and redraws only when something changed. A recorded failure is dropped as
// soon as the permission is granted, but this function never raises one: with the failure flag set
// and access now granted, `failed` becomes false and the step is redrawn; with the flag unset it
// stays unset whatever the answer is.
void OnboardingGuideView::refreshPermission()
{
    const bool granted = services_.screenRecording && services_.screenRecording->preflight();
    const bool failed = permissionCheckFailed_ && !granted;
    // Everything else the guide shows is redrawn as it changes; asked again on every show and
    // activation, an unchanged answer leaves the step as it is drawn.
    if (granted == screenRecordingGranted_ && failed == permissionCheckFailed_) {
        return;
    }
    screenRecordingGranted_ = granted;
    permissionCheckFailed_ = failed;
    refresh();
}

void OnboardingGuideView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The permission may have changed while the guide was hidden or before it was first shown.
    refreshPermission();
}

// Builds the complete body for the current step and state. It is returned without a parent;
// refresh() adds it to the step column, which gives it one. The widgets made here are children of
// `body`, so deleting it removes them all. Nothing in it follows later state changes: a change
// shows because refresh() builds another body.
QWidget* OnboardingGuideView::makeBody(const AppCopy& copy)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    switch (step_) {
    case OnboardingStep::permission: {
        column->addWidget(new OnboardingBulletList(
            {copy.pick("On an X11 desktop Vellomark reads the screen directly: framing text needs no "
                       "permission.",
                       "在 X11 桌面上，Vellomark 可以直接读取屏幕，框选文字无需额外权限。"),
             copy.pick("On Wayland the capture hot key is not available; Paste Text still turns text into "
                       "tasks.",
                       "在 Wayland 下无法使用截图快捷键，仍可用“粘贴文本”把文字转成任务。"),
             copy.pick("Text is recognised on this computer with Tesseract; screenshots never leave it.",
                       "文字由本机的 Tesseract 识别，截图不会离开这台电脑。")},
            body));
        // The callout keeps the callback, so it holds a guarded pointer that turns null once the
        // guide is gone, and a late call then does nothing.
        const QPointer<OnboardingGuideView> self(this);
        auto* callout = new OnboardingPermissionCallout(
            screenRecordingGranted_, permissionCheckFailed_,
            [self] {
                if (self) {
                    self->openScreenRecordingSettings(QStringLiteral("onboarding_first_step"), true);
                }
            },
            copy, body);
        column->addSpacing(2);
        column->addWidget(callout);
        break;
    }
    case OnboardingStep::capture: {
        column->setSpacing(12);
        // Without a settings store the default shortcut is shown; otherwise the user's own. A
        // shortcut changed while this step is open appears because settingsChanged triggers a
        // refresh.
        const CaptureHotKey hotKey = services_.settingsStore != nullptr
                                         ? services_.settingsStore->settings().captureHotKey
                                         : CaptureHotKey::defaultKey();
        column->addWidget(new OnboardingShortcutBullet(hotKey, copy, body));
        column->addWidget(new OnboardingBulletList(
            {copy.pick("You can customize this shortcut anytime in Settings > Shortcuts.",
                       "你可以随时在“设置 > 快捷键”里自定义这个快捷键。"),
             copy.pick("If OCR fails, Paste Text keeps the workflow local and usable.",
                       "如果 OCR 失败，可用粘贴文本在本地继续。"),
             copy.pick("Nothing enters Today until you confirm the recognized tasks.",
                       "任务进入今日列表前必须由你确认。")},
            body));
        break;
    }
    case OnboardingStep::agents: {
        switch (agentStepState()) {
        case AgentOnboardingStepState::awaitingDetection:
            column->addWidget(detectingRow(copy.pick("Detecting supported Code Agents on this computer…",
                                                     "正在检测本机支持的 Code Agent…"),
                                           body));
            break;
        case AgentOnboardingStepState::providersDetected:
            column->addWidget(new OnboardingBulletList(
                {copy.pick("Vellomark detected: ", "已检测到：") + detectedProviderNames(copy) +
                     copy.pick(".", "。"),
                 copy.pick(
                     "After authorization, Vellomark monitors when Code Agent tasks start, finish or need "
                     "attention.",
                     "授权后，Vellomark 会监听 Code Agent 任务的开始、完成和异常状态。"),
                 copy.pick("Tasks are added to Todo automatically and updated when their status changes.",
                           "任务开始时自动加入 Todo，完成或异常时自动更新并提醒。"),
                 copy.pick("You can turn monitoring off or uninstall it anytime in Settings.",
                           "你可以随时在设置中关闭或卸载。")},
                body));
            break;
        case AgentOnboardingStepState::noProvidersDetected:
            column->addWidget(new OnboardingBulletList(
                {copy.pick("No supported Code Agent was detected yet.", "暂未检测到支持的 Code Agent。"),
                 copy.pick("Vellomark supports local Codex, Claude Code, and Cursor monitoring.",
                           "Vellomark 支持本机 Codex、Claude Code 和 Cursor 监控。"),
                 copy.pick("Install or update an Agent, then enable monitoring later in Settings > Agent "
                           "Monitoring.",
                           "安装或更新 Agent 后，可随时前往“设置 > Agent 监控”开启。")},
                body));
            break;
        case AgentOnboardingStepState::alreadyEnabled:
            column->addWidget(new OnboardingBulletList(
                {copy.pick("Code Agent monitoring is already enabled on this computer.",
                           "本机 Code Agent 监控已经开启。"),
                 copy.pick("Tasks are added to Todo automatically and updated when their status changes.",
                           "任务开始时自动加入 Todo，完成或异常时自动更新并提醒。"),
                 copy.pick("You can manage providers or uninstall Vellomark hooks in Settings.",
                           "你可以在设置中管理 Provider 或卸载 Vellomark Hook。")},
                body));
            break;
        }
        // Separate from the state above: the hint is added in each agent state, including the one
        // where monitoring is already enabled, as long as Codex is among the detected agents.
        if (services_.agentOperations != nullptr &&
            services_.agentOperations->detectedAgentProviders().contains(AgentProvider::Codex)) {
            column->addWidget(warningLine(
                copy.pick(
                    "Codex app: open Settings > Hooks > User configuration, then trust each pending "
                    "Vellomark item. Codex CLI: enter /hooks.",
                    "Codex 桌面版：打开“设置 → 钩子 → 用户配置”，逐项信任 Vellomark 的待审核内容；Codex CLI "
                    "可输入 /hooks。"),
                body));
        }
        // An unset message equals none of the codes compared below, so no warning is added without
        // one.
        const std::optional<QString> message = services_.agentOperations != nullptr
                                                   ? services_.agentOperations->integrationMessage()
                                                   : std::nullopt;
        const std::optional<AgentHookProblem> problem = services_.agentOperations != nullptr
                                                            ? services_.agentOperations->integrationProblem()
                                                            : std::nullopt;
        // The more exact case comes first: with a known problem the warning names it, and without
        // one a failed installation gets the general text. Swapping the two would hide the
        // details. A message with another code, apart from "upgrade_required", adds no line.
        if (message == QStringLiteral("install_failed") && problem) {
            column->addWidget(warningLine(copy.pick("Installation did not complete: ", "安装未完成：") +
                                              copy.agentHookProblem(*problem),
                                          body));
        } else if (message == QStringLiteral("install_failed")) {
            column->addWidget(
                warningLine(copy.pick("Installation did not complete. Try again here or open Settings "
                                      "for help.",
                                      "安装未完成，请重试，或前往设置中处理。"),
                            body));
        } else if (message == QStringLiteral("upgrade_required")) {
            column->addWidget(
                warningLine(copy.pick("This Agent version does not support monitoring yet. Upgrade it "
                                      "and try again.",
                                      "当前 Agent 版本暂不支持监控，请升级后重试。"),
                            body));
        }
        break;
    }
    case OnboardingStep::reminders:
        column->addWidget(new OnboardingBulletList(
            {copy.pick("AI turns OCR text into candidate tasks; you can edit or discard them before Today.",
                       "AI 会把 OCR 文本转成候选任务；进入今日列表前，你可以编辑或丢弃。"),
             copy.pick("Screenshots are never uploaded, and text recognition (Tesseract) runs on this "
                       "computer.",
                       "截图不会上传，文字识别（Tesseract）在本机运行。"),
             copy.pick(
                 "A backend receives the recognised text only when one is set up and you choose extraction; "
                 "the status island and flight reminders stay lightweight.",
                 "只有设置了后端且你选择提取时，后端才会收到识别出的文字；状态岛和飞行提醒保持轻量克制。"),
             copy.pick("You can keep using Vellomark locally without logging in.",
                       "你可以不登录，直接使用本地模式。")},
            body));
        // The same test makes handlePrimaryAction() ignore the press and refresh() disable the
        // button, so this row explains why the user has to wait.
        if (onboarding::isAwaitingDetection(snapshotCount(), anyAgentDetected())) {
            column->addWidget(detectingRow(copy.pick("Checking this computer for supported Code Agents…",
                                                     "正在检测本机支持的 Code Agent…"),
                                           body));
        }
        break;
    }
    return body;
}

// Brings everything visible in line with the current step, language and service state. It takes no
// hint about what changed, so any handler can call it. The step indicator is made on the first
// call and updated later, while the body is replaced each time.
void OnboardingGuideView::refresh()
{
    const AppCopy copy = language_.copy();
    const bool agentStep = step_ == OnboardingStep::agents;
    shell_->setFields(guideFields(copy, agentStep));

    // The indicator stays: a screen reader hears it once as the guide opens, and again only
    // when the step it names changes.
    if (indicator_ == nullptr) {
        indicator_ = new OnboardingStepIndicator(step_, steps(), copy);
        contentColumn_->insertWidget(0, indicator_, 0, Qt::AlignLeft);
    } else if (indicator_->setSteps(step_, steps(), copy) && std::exchange(indicatorStep_, step_) != step_) {
        ui::announceShownMessage(indicator_);
    }
    // Needed where the exchange above did not run: on the first build, and when setSteps()
    // returned false. Without it a later refresh would compare with an outdated step and could
    // announce a step that had not changed.
    indicatorStep_ = step_;

    // The constructor stores a StepTile in tile_, which is what makes this cast valid. The class
    // has no Q_OBJECT, so qobject_cast could not be used for it.
    static_cast<StepTile*>(tile_)->setSymbol(tileSymbol());
    stepTitle_->setText(title(step_, copy));
    QWidget* body = makeBody(copy);
    if (body_ != nullptr) {
        // Hidden at once but deleted later, because refresh() can run inside a callback of the old
        // body: the callout's action calls openScreenRecordingSettings(), which ends in a refresh.
        // Deleting the body directly would destroy the callout while its callback is still
        // running.
        body_->hide();
        stepColumn_->removeWidget(body_);
        body_->deleteLater();
    }
    stepColumn_->addWidget(body);
    body_ = body;

    // Limited to the agents step. There it disables Skip, Back and the main button, shows the
    // spinner and changes the main button's title.
    const bool installing = agentStep && isInstalling();
    skip_->setText(agentStep ? copy.pick("Not now", "暂不开启") : copy.pick("Skip", "跳过"));
    skip_->setEnabled(!installing);
    back_->setText(copy.pick("Back", "上一步"));
    // The first step has nothing to go back to, so the button is hidden there instead of disabled.
    back_->setVisible(previousStep().has_value());
    back_->setEnabled(!installing);
    settings_->setText(copy.pick("Open Settings", "打开设置"));
    settings_->setVisible(step_ == OnboardingStep::reminders);
    spinner_->setVisible(installing);
    auto* primary = static_cast<VellomarkModalButton*>(primary_);
    // The spinner beside the button shows the activity, so the button's own symbol is cleared
    // until the installation ends.
    if (installing) {
        primary->setText(copy.pick("Installing…", "正在安装…"));
        primary->setSymbol(QString());
    } else {
        primary->setText(primaryButtonTitle(copy));
        primary->setSymbol(primaryButtonSystemImage());
    }
    // Read as shown ("&" included), and with the agents it installs for.
    const bool installsHooks =
        agentStep && !installing && agentStepState() == AgentOnboardingStepState::providersDetected;
    primary->setAccessibleName(installsHooks ? ui::actionOn(primary->text(), detectedProviderNames(copy))
                                             : primary->text());
    // Mirrors the cases in which handlePrimaryAction() would only wait: pending detection on the
    // agents and reminders steps. A running installation is added here because that function does
    // not test for it; the disabled button is what holds back a second press.
    bool primaryEnabled = true;
    if (agentStep) {
        primaryEnabled = !installing && agentStepState() != AgentOnboardingStepState::awaitingDetection;
    } else if (step_ == OnboardingStep::reminders) {
        primaryEnabled = !onboarding::isAwaitingDetection(snapshotCount(), anyAgentDetected());
    }
    primary_->setEnabled(primaryEnabled);
    // The titles differ in length between steps, states and languages, so the footer's layout is
    // told to ask for the buttons' sizes again.
    primary_->updateGeometry();
    skip_->updateGeometry();
}

} // namespace vellomark
