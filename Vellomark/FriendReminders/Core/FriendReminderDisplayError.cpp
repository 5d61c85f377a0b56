/*
 * Turns the message of a failed friend operation into a line for the user in the chosen language.
 * The message is tried as a general backend failure first, then as a code in the table of friend
 * errors, and otherwise comes back unchanged. The table is constant and the function keeps no
 * state, so the outcome depends only on the message and the language.
 */
#include "FriendReminders/Core/FriendReminderDisplayError.h"

#include "Core/BackendFailure.h"

namespace vellomark {

namespace {

// One row of the table. The pointers refer to string literals, which last for the whole program,
// so a row owns nothing and the table can be constexpr.
struct ErrorText {
    const char* code;
    const char* english;
    const char* chinese;
};

// The failure codes of the friend service: the store's own checks, the client's refused
// addresses, and the backend's reasons as the client decodes them.
constexpr ErrorText kErrorTexts[] = {
    {"friend_invite_code_required", "Invite code is required.", "请输入邀请码。"},
    {"friend_reminder_recipient_required", "Choose at least one contact.", "请至少选择一位联系人。"},
    {"friend_reminder_message_required", "Reminder message is required.", "请输入提醒内容。"},
    {"friend_reminder_url_invalid", "Friend reminder URL is invalid.", "好友提醒地址无效。"},
    {"friend_reminders_url_invalid", "Friend reminders URL is invalid.", "好友提醒列表地址无效。"},
    {"friend_reminder_deliveries_url_invalid", "Friend reminder deliveries URL is invalid.",
     "好友提醒送达地址无效。"},
    {"friend_request_cannot_add_self", "You cannot add yourself. Enter the other person's invite code.",
     "不能添加自己，请输入对方的邀请码。"},
    {"friend_invite_code_invalid",
     "Invite code is invalid or expired. Ask the other person to copy it again.",
     "邀请码无效或已失效，请让对方重新复制邀请码。"},
    {"friend_invite_profile_unavailable",
     "The other person has not set a friend nickname yet. Ask them to set one, then retry.",
     "对方尚未设置好友昵称，请让对方先设置昵称后再试。"},
    {"friend_requester_profile_unavailable", "Set your friend nickname before sending a pairing request.",
     "发送配对请求前，请先设置你的好友昵称。"},
    {"friend_nickname_invalid", "Nickname must contain 1\u201340 visible characters.",
     "昵称需要包含 1\u201340 个可见字符。"},
    {"friend_invite_preview_rate_limited", "Too many account checks today. Try again later.",
     "今天核对账号次数过多，请稍后再试。"},
    {"friend_invite_preview_unavailable", "Account verification is temporarily unavailable. Try again later.",
     "账号核对服务暂时不可用，请稍后再试。"},
    {"friend_invite_preview_required", "Check and confirm the recipient account before sending the request.",
     "请先核对并确认接收账号，再发送匹配请求。"},
    {"friend_connection_exists", "You are already paired or have a pending request with this contact.",
     "你们已经配对，或已有待处理的匹配请求。"},
    {"friend_connection_not_active",
     "Pairing is not complete yet. Accept the request before sending reminders or changing permissions.",
     "还没有配对成功，请先接受匹配请求，再发送提醒或修改权限。"},
    {"friend_request_not_pending", "This pairing request has already been handled.", "这个匹配请求已处理。"},
    {"friend_reminder_not_cancellable", "This reminder can no longer be withdrawn.", "这条提醒已不能撤回。"},
    {"friend_reminder_delivery_action_invalid", "This reminder state has changed. Refresh and try again.",
     "这条提醒状态已变化，请刷新后重试。"},
    {"friend_reminder_request_invalid", "Request is invalid. Check the invite code and try again.",
     "请求无效，请检查邀请码后重试。"},
    {"friend_reminder_request_failed", "Friend reminder request failed. Please try again later.",
     "好友提醒请求失败，请稍后重试。"},
    {"friend_reminder_service_not_ready",
     "Friend reminders are not synced. Try again after the backend is ready.",
     "好友提醒暂未同步，请等待后端就绪后重试。"},
};

} // namespace

QString friendReminderDisplayError(const QString& message, const AppCopy& copy)
{
    // This comes first, so a code known to both lookups gets the general text and the table is not
    // searched.
    if (const auto failure = BackendFailureText::fromCode(message)) {
        return BackendFailureText::message(*failure, copy);
    }
    // A code without a row leaves the loop and is shown to the user as it stands, so a new code
    // needs a row in the table. If a code had two rows, the earlier one would win.
    for (const ErrorText& text : kErrorTexts) {
        // The whole message must match, letter case included. friend_reminder_url_invalid and
        // friend_reminders_url_invalid differ by one letter and have separate rows, so a looser
        // comparison could pick the wrong text.
        if (message == QLatin1String(text.code)) {
            // English goes first and Chinese second. Both are plain const char*, so swapping them
            // would still compile and show the wrong language.
            return copy.pick(text.english, text.chinese);
        }
    }
    // The backend's own text for people, which the client passed on.
    return message;
}

} // namespace vellomark
