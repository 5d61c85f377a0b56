// The agents pane of the settings window: monitoring switches, each agent's hook health and
// next action, the receiver test and the uninstall buttons.
#include "Settings/Core/AgentIntegrationPresentation.h"
#include "Settings/SettingsButtonStyles.h"
#include "Settings/SettingsInfoBanner.h"
#include "Settings/SettingsPaneTitle.h"
#include "Settings/SettingsRow.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsStatusPill.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTheme.h"
#include "Settings/SettingsView.h"
#include "UI/LanguageSource.h"

#include "UI/Accessibility.h"
#include "UI/ActivityIndicator.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/FocusRing.h"
#include "UI/KeyboardButton.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vellomark {

namespace {

using Presentation = AgentIntegrationOperations;
namespace Words = AgentIntegrationPresentation;

ui::TextLabel* secondaryLine(int size = 13)
{
    return new ui::TextLabel(ui::systemFont(size, ui::FontWeight::semibold), SettingsTheme::secondaryText(),
                             0);
}

// A small activity indicator beside a secondary text.
QWidget* activityRow(ui::TextLabel* text, int spacing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(new ui::ActivityIndicator(nullptr, 14));
    layout->addWidget(text, 1);
    return row;
}

// A provider's card: white at 0.84 with a rule outline. Its buttons' backgrounds are drawn
// on it, not under it.
class AgentProviderCard : public QWidget {
public:
    AgentProviderCard() { ui::DecorationUnderlay::markAsDecorationSurface(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::paintRoundedCard(painter, rect(), 8, ui::whiteAt(0.84), SettingsTheme::rule());
    }
};

bool agentProviderEnabled(const AppSettings& settings, AgentProvider provider)
{
    switch (provider) {
    case AgentProvider::ClaudeCode:
        return settings.claudeCodeMonitoringEnabled;
    case AgentProvider::Codex:
        return settings.codexMonitoringEnabled;
    case AgentProvider::Cursor:
        break;
    }
    return settings.cursorMonitoringEnabled;
}

// The row actions shown as a button.
bool offersActionButton(Words::RowAction action)
{
    return action == Words::RowAction::AuthorizeAndInstall || action == Words::RowAction::ConfirmCodexTrust ||
           action == Words::RowAction::Repair;
}

// Whether another window of the application has the keyboard, this view's window being behind it.
bool behindAnotherWindow(const QWidget* view)
{
    const QWidget* active = QApplication::activeWindow();
    return active != nullptr && active != view->window();
}

// The receiver test's label: the test, or the test under way.
QString receiverTestTitle(const AgentIntegrationOperations* integration, const AppCopy& copy)
{
    return integration && integration->activity().kind == Presentation::Activity::Kind::TestingBridge
               ? copy.pick("Testing receiver…", "正在测试接收器…")
               : copy.pick("Test Vellomark receiver", "测试 Vellomark 本地接收器");
}

// Starts an operation of the integration without keeping it: its effect reaches the pane
// through the integration's published state.
template <typename Task> void startDetached(Task task)
{
    [](Task running) -> QCoro::Task<void> { co_await std::move(running); }(std::move(task));
}

} // namespace

QWidget* SettingsView::agentsPane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(28);
    auto* title =
        new SettingsPaneTitle([](const AppCopy& copy) { return copy.pick("Code Agents", "Code Agent"); });
    // The Chinese title keeps the English term; a screen reader says it in Chinese.
    ui::applyLanguage(title, [title](const AppCopy& copy) {
        title->setAccessibleName(copy.pick("Code Agents", "代码智能体"));
    });
    layout->addWidget(title);
    layout->addWidget(new SettingsInfoBanner(QStringLiteral("terminal"), [](const AppCopy& copy) {
        return copy.pick(
            "Set up once: install monitoring, complete any trust prompts, then start a new Agent task. "
            "Vellomark shows Connected after it receives the task status.",
            "仅需设置一次：安装监控、按提示完成信任，再新建一个 Agent 任务。Vellomark "
            "收到任务状态后会显示“已连接”。");
    }));

    auto* detecting = secondaryLine();
    detecting->setText([](const AppCopy& copy) {
        return copy.pick("Detecting local Code Agents…", "正在检测本机 Code Agent…");
    });
    agentDetectionRow_ = activityRow(detecting, 9);
    agentDetectionRow_->setObjectName(QStringLiteral("agent-detection-progress"));
    layout->addWidget(agentDetectionRow_);

    agentMasterSwitch_ = new SettingsSwitch;
    connect(agentMasterSwitch_, &SettingsSwitch::toggledByUser, this, [this](bool on) {
        if (services_.agentIntegration) {
            services_.agentIntegration->updateAgentMonitoringEnabled(on);
        }
        refresh();
    });
    auto* master = new SettingsRow(
        [](const AppCopy& copy) { return copy.pick("Enable Agent monitoring", "启用 Agent 监控"); },
        [this](const AppCopy& copy) {
            const bool installed =
                services_.agentIntegration && services_.agentIntegration->hasInstalledAgentProvider();
            return installed
                       ? copy.pick("Closing the main window keeps monitoring; quitting Vellomark stops it.",
                                   "关闭主窗口后继续监控；明确退出 Vellomark 时停止。")
                       : copy.pick("Authorize and install at least one provider below first.",
                                   "请先在下方授权并安装至少一个 Provider。");
        },
        agentMasterSwitch_);
    agentMasterSubtitle_ = master->subtitleLabel();
    auto* masterRows = new SettingsRows;
    masterRows->addRow(master);
    layout->addWidget(masterRows);

    auto* providers = new QWidget;
    auto* providerLayout = new QVBoxLayout(providers);
    providerLayout->setContentsMargins(0, 0, 0, 0);
    providerLayout->setSpacing(12);
    for (AgentProvider provider : kAllAgentProviders) {
        providerLayout->addWidget(agentProviderRow(provider));
    }
    layout->addWidget(providers);

    auto* buttons = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(12);
    bridgeTestButton_ =
        new VellomarkModalButton(SettingsButtonStyles::bordered(), [this](const AppCopy& copy) {
            return receiverTestTitle(services_.agentIntegration, copy);
        });
    bridgeTestButton_->setSymbol(QStringLiteral("checkmark.shield"));
    connect(bridgeTestButton_, &QAbstractButton::clicked, this, [this] {
        if (services_.agentIntegration) {
            startDetached(services_.agentIntegration->testAgentBridge());
        }
    });
    uninstallAllButton_ =
        new VellomarkModalButton(SettingsButtonStyles::borderlessDestructive(), [](const AppCopy& copy) {
            return copy.pick("Uninstall all Vellomark hooks", "卸载全部 Vellomark Hook");
        });
    connect(uninstallAllButton_, &QAbstractButton::clicked, this, [this] {
        if (services_.agentIntegration) {
            startDetached(services_.agentIntegration->uninstallAgentMonitoring(
                {kAllAgentProviders.begin(), kAllAgentProviders.end()}));
        }
    });
    buttonLayout->addWidget(bridgeTestButton_);
    buttonLayout->addWidget(uninstallAllButton_);
    buttonLayout->addStretch(1);
    layout->addWidget(buttons);

    agentOutcome_ = secondaryLine();
    {
        // The outcome of the last operation is a notice: a screen reader says it as it appears,
        // and again only when it says something else.
        ui::AccessibleTraits traits;
        traits.role = QAccessible::Notification;
        traits.name = [label = agentOutcome_] { return label->text(); };
        traits.readOnly = true;
        ui::setAccessibleTraits(agentOutcome_, std::move(traits));
    }
    layout->addWidget(agentOutcome_);

    addUpdater([this] {
        // Before any control below stops taking keys: Qt would hand a disabled control's focus
        // to the next one, another agent's button.
        for (AgentProvider provider : kAllAgentProviders) {
            keepAgentRowFocus(provider);
        }
        AgentIntegrationOperations* integration = services_.agentIntegration;
        const Presentation::Activity activity =
            integration ? integration->activity() : Presentation::Activity{};
        const bool idle = integration && activity.isIdle();
        const bool installed = integration && integration->hasInstalledAgentProvider();
        const AppSettings& current = settings();
        agentDetectionRow_->setVisible(activity.kind == Presentation::Activity::Kind::Detecting);
        agentMasterSwitch_->setOn(current.agentMonitoringEnabled);
        ui::setButtonAvailable(agentMasterSwitch_, installed && idle);
        agentMasterSubtitle_->update();
        agentMasterSubtitle_->updateGeometry();
        // The switch is described by the line under its title, which follows the installation.
        agentMasterSwitch_->setAccessibleDescription(agentMasterSubtitle_->text());
        // The receiver test shows its work in its own place, and both buttons keep the keyboard
        // that pressed them while the work runs: a second Space does nothing there.
        const AppCopy copy = this->copy();
        bridgeTestButton_->setShowsActivity(activity.kind == Presentation::Activity::Kind::TestingBridge);
        bridgeTestButton_->setText(receiverTestTitle(integration, copy));
        bridgeTestButton_->updateGeometry();
        ui::setButtonAvailable(bridgeTestButton_, idle && current.agentMonitoringEnabled);
        ui::setButtonAvailable(uninstallAllButton_, idle && installed);
        const std::optional<QString> message = integration ? integration->message() : std::nullopt;
        const QString outcome =
            message ? Words::integrationOutcome(*message, integration->problem(), copy) : QString();
        const bool outcomeChangedInPlace =
            agentOutcome_->isVisible() && message && outcome != agentOutcome_->text();
        agentOutcome_->setVisible(message.has_value());
        agentOutcome_->setText(outcome);
        // The pane is in the settings window and on the main window's settings page: only the
        // window in front says the outcome, once; the other keeps its words current.
        if (outcomeChangedInPlace && !behindAnotherWindow(agentOutcome_)) {
            ui::announceShownMessage(agentOutcome_);
        }
        for (AgentProvider provider : kAllAgentProviders) {
            refreshAgentRow(provider);
        }
    });
    return pane;
}

QWidget* SettingsView::agentProviderRow(AgentProvider provider)
{
    AgentRowControls& controls = agentRows_[provider];
    auto* card = new AgentProviderCard;
    controls.row = card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new ui::SymbolView(Words::providerSymbol(provider), 16, SettingsTheme::accent(),
                                         ui::FontWeight::semibold, QSize(28, 28)));
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* name = new ui::TextLabel(ui::systemFont(17, ui::FontWeight::bold), SettingsTheme::primaryText(), 1);
    name->setText(displayName(provider));
    auto* events = secondaryLine();
    events->setText(
        [provider](const AppCopy& copy) { return Words::providerLifecycleEvents(provider, copy); });
    names->addWidget(name);
    names->addWidget(events);
    header->addLayout(names, 1);
    controls.pill = new SettingsStatusPill;
    header->addWidget(controls.pill);
    controls.monitoring = new SettingsSwitch;
    connect(controls.monitoring, &SettingsSwitch::toggledByUser, this, [this, provider](bool on) {
        if (services_.agentIntegration) {
            services_.agentIntegration->updateAgentProviderMonitoring(provider, on);
        }
        refresh();
    });
    header->addWidget(controls.monitoring);
    column->addLayout(header);

    controls.detail =
        new ui::TextLabel(ui::systemFont(12, ui::FontWeight::semibold), SettingsTheme::secondaryText(), 0);
    auto* detailRow = new QHBoxLayout;
    detailRow->setContentsMargins(42, 0, 0, 0);
    detailRow->addWidget(controls.detail);
    column->addLayout(detailRow);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(42, 0, 0, 0);
    actions->setSpacing(12);
    controls.actionButton = new VellomarkModalButton(SettingsButtonStyles::borderedProminent(), QString());
    connect(controls.actionButton, &QAbstractButton::clicked, this, [this, provider] {
        AgentIntegrationOperations* integration = services_.agentIntegration;
        if (!integration) {
            return;
        }
        if (Words::rowAction(integration->health(provider)) == Words::RowAction::ConfirmCodexTrust) {
            integration->confirmCodexHooksTrusted();
            refresh();
        } else {
            startDetached(integration->authorizeAgentMonitoring({provider}));
        }
    });
    controls.activityText = secondaryLine();
    controls.activityRow = activityRow(controls.activityText, 8);
    controls.upgradeHint =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), SettingsTheme::destructive(), 0);
    controls.uninstallButton =
        new VellomarkModalButton(SettingsButtonStyles::borderlessDestructive(),
                                 [](const AppCopy& copy) { return copy.pick("Uninstall", "卸载"); });
    connect(controls.uninstallButton, &QAbstractButton::clicked, this, [this, provider] {
        if (services_.agentIntegration) {
            startDetached(services_.agentIntegration->uninstallAgentMonitoring({provider}));
        }
    });
    actions->addWidget(controls.actionButton);
    actions->addWidget(controls.activityRow);
    actions->addWidget(controls.upgradeHint);
    actions->addWidget(controls.uninstallButton);
    actions->addStretch(1);
    column->addLayout(actions);
    return card;
}

void SettingsView::keepAgentRowFocus(AgentProvider provider)
{
    const AgentRowControls& controls = agentRows_.at(provider);
    AgentIntegrationOperations* integration = services_.agentIntegration;
    // The window's own focus, active or not: the pane may be in the window in the background
    // while the other surface or the guide makes the change.
    QWidget* focus = controls.row->window()->focusWidget();
    if (focus == nullptr || !controls.row->isAncestorOf(focus)) {
        return;
    }
    const Presentation::Health health =
        integration ? integration->health(provider) : Presentation::Health::NotInstalled;
    const bool installed = integration && integration->hasInstalledHook(provider);
    const bool idle = integration && integration->activity().isIdle();
    const bool offersUninstall = installed && health != Presentation::Health::Uninstalling;
    // A control of the row that goes away, or stops taking keys, with the keyboard on it leaves
    // the keyboard on the row's state, where a repeated key does nothing.
    const bool leaves =
        (focus == controls.actionButton && !(offersActionButton(Words::rowAction(health)) && integration)) ||
        (focus == controls.uninstallButton && !(offersUninstall && idle)) ||
        (focus == controls.monitoring && !(installed && idle));
    if (!leaves) {
        return;
    }
    // The state is named as it is now when the keyboard comes to it, once.
    controls.pill->setContent(Words::healthTitle(health, copy()), Words::healthPillStyle(health));
    const bool ring = focus->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    controls.pill->setFocus(Qt::OtherFocusReason);
    if (ring) {
        ui::markKeyboardFocusChange(controls.pill);
    }
}

void SettingsView::refreshAgentRow(AgentProvider provider)
{
    AgentRowControls& controls = agentRows_[provider];
    AgentIntegrationOperations* integration = services_.agentIntegration;
    const AppCopy copy = this->copy();
    const Presentation::Health health =
        integration ? integration->health(provider) : Presentation::Health::NotInstalled;
    const bool installed = integration && integration->hasInstalledHook(provider);
    const bool idle = integration && integration->activity().isIdle();
    controls.pill->setContent(Words::healthTitle(health, copy), Words::healthPillStyle(health));
    controls.monitoring->setOn(agentProviderEnabled(settings(), provider));
    controls.monitoring->setEnabled(installed && idle);
    // A file the installation may not or cannot change is named with the reason.
    const bool busy =
        health == Presentation::Health::Installing || health == Presentation::Health::Uninstalling;
    const std::optional<AgentHookProblem> problem =
        integration && !busy ? integration->installationProblem(provider) : std::nullopt;
    controls.detail->setText(problem ? copy.agentHookProblem(*problem)
                                     : Words::healthDetail(health, provider, copy));
    controls.detail->setColor(problem || health == Presentation::Health::NeedsRepair
                                  ? SettingsTheme::destructive()
                                  : SettingsTheme::secondaryText());
    const Words::RowAction action = Words::rowAction(health);
    const QString actionTitle = Words::rowActionTitle(action, copy);
    const bool isButton = offersActionButton(action);
    const bool offersUninstall = installed && health != Presentation::Health::Uninstalling;
    controls.actionButton->setVisible(isButton && integration);
    controls.actionButton->setText(actionTitle);
    // "Authorize & Install" is a title, not a keyboard mnemonic.
    controls.actionButton->setShortcut(QKeySequence());
    // Each provider's card repeats the action: its name says which provider, with the "&". The
    // Codex trust button names its agent in its own words. A row that offers no action keeps the
    // name it had: the button is not shown.
    if (action == Words::RowAction::ConfirmCodexTrust) {
        controls.actionButton->setAccessibleName(actionTitle);
    } else if (isButton) {
        controls.actionButton->setAccessibleName(ui::actionOn(actionTitle, displayName(provider)));
    }
    controls.monitoring->setAccessibleName(copy.pick("Monitor %1", "监控 %1").arg(displayName(provider)));
    controls.uninstallButton->setAccessibleName(
        ui::actionOn(copy.pick("Uninstall", "卸载"), displayName(provider)));
    controls.actionButton->updateGeometry();
    // A line the row does not show keeps its words: a screen reader is told only of what shows.
    if (busy) {
        controls.activityText->setText(actionTitle);
    }
    controls.activityRow->setVisible(busy);
    if (action == Words::RowAction::UpgradeHint) {
        controls.upgradeHint->setText(actionTitle);
    }
    controls.upgradeHint->setVisible(action == Words::RowAction::UpgradeHint);
    controls.uninstallButton->setVisible(offersUninstall);
    controls.uninstallButton->setEnabled(idle);
}

} // namespace vellomark
