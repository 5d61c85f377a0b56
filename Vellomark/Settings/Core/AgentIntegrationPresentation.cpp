/*
 * Turns the state of an agent integration into what its settings row shows, in the language that
 * AppCopy picks. A Health is mapped separately to a pill style, a title, a detail text and a
 * RowAction, and the action in turn to its own text. Outcome codes take another path:
 * integrationOutcome gets the code's sentence from integrationMessage and joins it with the reason
 * when there is a problem. No function keeps state between calls, so a view can ask again whenever
 * the integration changes.
 */
#include "Settings/Core/AgentIntegrationPresentation.h"

#include <utility>

namespace vellomark::AgentIntegrationPresentation {

// Paused is neutral, not a warning, because the user's own switch causes it. The default covers
// the states in progress as well as those that need the user, so Installing and NeedsRepair look
// alike here and differ only by title. A Health added later becomes a warning without any notice
// from the compiler.
SettingsPillStyle healthPillStyle(Health health)
{
    switch (health) {
    case Health::NotInstalled:
    case Health::Paused:
        return SettingsPillStyle::Neutral;
    case Health::Connected:
        return SettingsPillStyle::Success;
    default:
        return SettingsPillStyle::Warning;
    }
}

// The switch has no default, so a compiler that checks enum switches can point out a Health added
// later without a title. The empty string at the end is reached only by a value outside the enum;
// healthDetail is built the same way.
QString healthTitle(Health health, const AppCopy& copy)
{
    switch (health) {
    case Health::NotInstalled:
        return copy.pick("Not installed", "未安装");
    case Health::PendingAuthorization:
        return copy.pick("Authorization needed", "待授权");
    case Health::Installing:
        return copy.pick("Installing", "安装中");
    case Health::Uninstalling:
        return copy.pick("Uninstalling", "卸载中");
    case Health::WaitingCodexTrust:
        return copy.pick("Waiting for Codex trust", "等待 Codex 信任");
    case Health::ReadyForFirstRun:
        return copy.pick("Ready · awaiting first turn", "已就绪 · 等待首次任务");
    case Health::Connected:
        return copy.pick("Connected", "已连接");
    case Health::Paused:
        return copy.pick("Paused", "已暂停");
    case Health::NeedsUpgrade:
        return copy.pick("Upgrade needed", "需升级");
    case Health::NeedsRepair:
        return copy.pick("Repair needed", "需修复");
    }
    return {};
}

// The provider matters only for ReadyForFirstRun; the other texts are fixed per health.
// WaitingCodexTrust names Codex outright, so that health makes sense for the Codex provider alone.
QString healthDetail(Health health, AgentProvider provider, const AppCopy& copy)
{
    switch (health) {
    case Health::NotInstalled:
        return copy.pick("No Vellomark hook is installed.", "尚未安装 Vellomark Hook。");
    case Health::PendingAuthorization:
        return copy.pick("Your confirmation is required before Vellomark edits the user hook file.",
                         "Vellomark 修改用户级 Hook 配置前需要你的确认。");
    case Health::Installing:
        return copy.pick("Backing up and updating the user hook configuration.",
                         "正在备份并更新用户级 Hook 配置。");
    case Health::Uninstalling:
        return copy.pick("Only Vellomark-owned entries are being removed.", "只会移除 Vellomark 自有条目。");
    case Health::WaitingCodexTrust:
        return copy.pick(
            "Codex app: open Settings > Hooks > User configuration and trust each pending Vellomark "
            "item. Codex CLI: enter /hooks. Then return here.",
            "Codex 桌面版：打开“设置 → 钩子 → 用户配置”，逐项信任 Vellomark 的待审核内容；Codex CLI 可输入 "
            "/hooks。完成后回到这里。");
    case Health::ReadyForFirstRun:
        // Codex gets a text of its own because its user has to create a new task to reload the
        // hooks, where the other providers need only a new turn.
        if (provider == AgentProvider::Codex) {
            return copy.pick(
                "The local receiver is ready. Create a new Codex task so hooks reload, then submit "
                "one prompt. Connected appears only after Vellomark receives it.",
                "本地接收器已就绪。请新建一个 Codex 任务以重新加载 Hook，再提交一句请求；Vellomark "
                "实际收到后才会变为“已连接”。");
        }
        // The sentence is built from two halves around the provider's name, which sits between
        // them in both languages. The spaces next to the name belong to the halves: "in " before
        // it in English, and one on either side in Chinese. Change both halves together, or one
        // language loses its spacing or its grammar.
        return copy.pick("The local receiver is ready. Submit a new root turn in ",
                         "本地接收器已就绪。请在 ") +
               displayName(provider) +
               copy.pick("; this changes to Connected only after Vellomark receives it.",
                         " 提交一个新的根回合；Vellomark 实际收到后才会变为“已连接”。");
    case Health::Connected:
        return copy.pick("A real hook event has reached Vellomark on this computer.",
                         "Vellomark 已在本机收到真实 Hook 事件。");
    case Health::Paused:
        return copy.pick("The hook remains installed, but monitoring is paused by a switch.",
                         "Hook 仍保留，但监控已被开关暂停。");
    case Health::NeedsUpgrade:
        return copy.pick("The detected Agent version does not expose the required lifecycle events.",
                         "检测到的 Agent 版本不支持所需生命周期事件。");
    case Health::NeedsRepair:
        return copy.pick("The hook file, helper, or local receiver is unavailable; run Repair.",
                         "Hook 配置、Helper 或本地接收器不可用，请点击修复。");
    }
    return {};
}

// Several healths share an action: NotInstalled and PendingAuthorization both offer the
// installation, while ReadyForFirstRun, Connected and Paused offer nothing, since their hook is
// already in place. A paused row has no button because monitoring is resumed by its switch, not by
// installing again.
RowAction rowAction(Health health)
{
    switch (health) {
    // An agent that detection missed can still be given its hook.
    case Health::NotInstalled:
    case Health::PendingAuthorization:
        return RowAction::AuthorizeAndInstall;
    case Health::Installing:
        return RowAction::Installing;
    case Health::Uninstalling:
        return RowAction::Removing;
    case Health::WaitingCodexTrust:
        return RowAction::ConfirmCodexTrust;
    case Health::NeedsUpgrade:
        return RowAction::UpgradeHint;
    case Health::NeedsRepair:
        return RowAction::Repair;
    case Health::ReadyForFirstRun:
    case Health::Connected:
    case Health::Paused:
        return RowAction::None;
    }
    return RowAction::None;
}

// Installing and Removing are progress texts rather than button titles, and UpgradeHint is an
// instruction, so a view has to look at the action itself, not at whether the text is empty, to
// decide if it draws a button.
QString rowActionTitle(RowAction action, const AppCopy& copy)
{
    switch (action) {
    case RowAction::None:
        return {};
    case RowAction::AuthorizeAndInstall:
        return copy.pick("Authorize & Install", "授权并安装");
    case RowAction::Installing:
        return copy.pick("Installing local hook…", "正在安装本机 Hook…");
    case RowAction::Removing:
        return copy.pick("Removing local hook…", "正在卸载本机 Hook…");
    case RowAction::ConfirmCodexTrust:
        return copy.pick("I trusted it in Codex", "我已在 Codex 中信任");
    case RowAction::UpgradeHint:
        return copy.pick("Upgrade this Agent, then refresh detection.", "请先升级该 Agent，再刷新检测。");
    case RowAction::Repair:
        return copy.pick("Repair", "修复");
    }
    return {};
}

// Looks the code up by exact, case-sensitive comparison, one entry after another, which is enough
// for a list this short. The codes are the keys shared with AgentIntegrationOperations::message():
// renaming one on one side only makes the raw code appear in the pane.
QString integrationMessage(const QString& code, const AppCopy& copy)
{
    struct Entry {
        const char* code;
        const char* english;
        const char* chinese;
    };
    // Each entry holds the code, the English and the Chinese text in that order; swapping the last
    // two would compile and show the wrong language.
    static constexpr Entry kMessages[] = {
        {"installing", "Installing local hooks…", "正在安装本机 Hook…"},
        {"uninstalling", "Removing Vellomark-owned hooks…", "正在移除 Vellomark 自有 Hook…"},
        {"installed", "Hooks installed. Monitoring is local and active.", "Hook 已安装，本机监控已开启。"},
        {"codex_trust_required",
         "Installed. In the Codex app, open Settings > Hooks > User configuration and trust each pending "
         "Vellomark item. In Codex CLI, enter /hooks.",
         "已安装。Codex 桌面版请打开“设置 → 钩子 → 用户配置”，逐项信任 Vellomark 的待审核内容；Codex CLI "
         "可输入 /hooks。"},
        {"codex_trusted_waiting_event",
         "Trust confirmation recorded. Create a new Codex task and submit one prompt to verify the real hook "
         "path.",
         "已记录信任确认；请新建一个 Codex 任务并提交一句请求，验证真实 Hook 链路。"},
        {"bridge_testing", "Testing Vellomark's local receiver…", "正在测试 Vellomark 本地接收器…"},
        {"bridge_test_passed",
         "Vellomark's local receiver is available. This does not verify Codex trust; submit a new Codex turn "
         "next.",
         "Vellomark 本地接收器可用；这不代表 Codex 已信任，请继续提交一个新的 Codex 回合。"},
        {"bridge_test_failed", "Local bridge is unavailable. Enable monitoring or repair the hooks.",
         "本地 Bridge 不可用，请启用监控或修复 Hook。"},
        {"authorization_required", "Install at least one provider hook before enabling monitoring.",
         "启用监控前，请先安装至少一个 Provider Hook。"},
        {"uninstalled", "Vellomark-owned hooks were removed.", "Vellomark 自有 Hook 已移除。"},
        {"install_failed", "Installation failed. Existing configuration was not overwritten.",
         "安装失败，现有配置未被覆盖。"},
        {"upgrade_required", "Upgrade this Agent before installing Vellomark hooks.",
         "请先升级 Agent，再安装 Vellomark Hook。"},
        {"uninstall_failed", "Uninstall failed. Check the provider configuration and retry.",
         "卸载失败，请检查 Provider 配置后重试。"},
    };
    for (const Entry& entry : kMessages) {
        if (code == QLatin1String(entry.code)) {
            return copy.pick(entry.english, entry.chinese);
        }
    }
    return code;
}

QString integrationOutcome(const QString& code, const std::optional<AgentHookProblem>& problem,
                           const AppCopy& copy)
{
    if (!problem) {
        return integrationMessage(code, copy);
    }
    const QString reason = copy.agentHookProblem(*problem);
    // With a known reason, a failure gets a short prefix in place of the table's general sentence:
    // "install_failed" reads "Installation failed: " and the reason, without the remark that the
    // configuration was not overwritten.
    if (code == QLatin1String("install_failed")) {
        return copy.pick("Installation failed: ", "安装失败：") + reason;
    }
    if (code == QLatin1String("uninstall_failed")) {
        return copy.pick("Removal failed: ", "卸载失败：") + reason;
    }
    // Chinese sentences follow each other without a space.
    const QString separator = copy.isChinese() ? QString() : QStringLiteral(" ");
    // Other codes keep their full sentence, because the operation may have succeeded in part:
    // "uninstalled" with a problem gives "Vellomark-owned hooks were removed.", a space and the
    // reason. An unknown code stands in front of the reason unchanged.
    return integrationMessage(code, copy) + separator + reason;
}

// Only Cursor has its own icon; a provider added later gets the terminal until it is named here.
QString providerSymbol(AgentProvider provider)
{
    return provider == AgentProvider::Cursor ? QStringLiteral("cursorarrow.rays")
                                             : QStringLiteral("terminal");
}

// The event names are the providers' own identifiers and stay untranslated, including their case:
// Cursor's start in lower case.
QString providerLifecycleEvents(AgentProvider provider, const AppCopy& copy)
{
    switch (provider) {
    case AgentProvider::ClaudeCode:
        return copy.pick("UserPromptSubmit / Stop / StopFailure / SessionEnd",
                         "用户级 UserPromptSubmit / Stop / StopFailure / SessionEnd");
    case AgentProvider::Codex:
        return copy.pick("UserPromptSubmit / Stop / Interrupt / SessionEnd · requires trust in Codex",
                         "UserPromptSubmit / Stop / Interrupt / SessionEnd · 需在 Codex 中信任");
    case AgentProvider::Cursor:
        return copy.pick("beforeSubmitPrompt / stop / sessionEnd",
                         "用户级 beforeSubmitPrompt / stop / sessionEnd");
    }
    return {};
}

} // namespace vellomark::AgentIntegrationPresentation
