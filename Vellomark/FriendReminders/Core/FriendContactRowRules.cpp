/*
 * Works out the texts, tones and buttons of a contact row from one connection. The badges, the
 * status and the actions start from state(), while modalSubtitle asks the request tests directly.
 * Nothing is stored or changed, so the same connection, flags and language give the same row. A
 * connection in the other state gets waiting or unpaired texts and no buttons.
 */
#include "FriendReminders/Core/FriendContactRowRules.h"

namespace vellomark {

using Tone = FriendReminderTone;

FriendContactRowRules::State FriendContactRowRules::state(const FriendConnection& contact)
{
    // ACTIVE in any letter case is settled before the request tests are asked, so a connection has
    // exactly one state even if several tests would hold.
    if (contact.status.toUpper() == QLatin1String("ACTIVE")) {
        return State::active;
    }
    if (contact.isIncomingRequest()) {
        return State::incomingRequest;
    }
    if (contact.isOutgoingRequest()) {
        return State::outgoingRequest;
    }
    return State::other;
}

FriendContactRowRules::Badge FriendContactRowRules::permissionBadge(const FriendConnection& contact,
                                                                    const AppCopy& copy)
{
    switch (state(contact)) {
    case State::active:
        // Both branches name Badge because a bare braced list cannot be an operand of the
        // conditional operator.
        return contact.iCanRemindThem ? Badge{copy.pick("Allowed", "已允许"), Tone::success}
                                      : Badge{copy.pick("Need confirm", "需确认"), Tone::warning};
    case State::incomingRequest:
        return {copy.pick("Needs you", "待你确认"), Tone::warning};
    // These two share the answer after the switch. With no default label, a compiler can warn when
    // a new State is not handled here.
    case State::outgoingRequest:
    case State::other:
        break;
    }
    return {copy.pick("Waiting", "待对方确认"), Tone::warning};
}

FriendContactRowRules::Badge FriendContactRowRules::receiveBadge(const FriendConnection& contact,
                                                                 const AppCopy& copy)
{
    // The permission counts only once paired: a pending request with theyCanRemindMe set still
    // reads "Not paired".
    if (state(contact) != State::active) {
        return {copy.pick("Not paired", "未配对"), Tone::secondaryText};
    }
    // "Muted" here reflects theyCanRemindMe being false, not contact.muted, which status() shows.
    return contact.theyCanRemindMe ? Badge{copy.pick("Allowed", "已允许"), Tone::success}
                                   : Badge{copy.pick("Muted", "已静音"), Tone::secondaryText};
}

FriendContactRowRules::Badge FriendContactRowRules::status(const FriendConnection& contact,
                                                           const AppCopy& copy)
{
    // A muted incoming request therefore reads "Muted" instead of "Review", though actions() can
    // still offer its accept and reject buttons.
    if (contact.muted) {
        return {copy.pick("Muted", "已静音"), Tone::secondaryText};
    }
    switch (state(contact)) {
    case State::active:
        return {copy.pick("Paired", "已配对"), Tone::success};
    case State::incomingRequest:
        return {copy.pick("Review", "待处理"), Tone::warning};
    case State::outgoingRequest:
    case State::other:
        break;
    }
    return {copy.pick("Pending", "待确认"), Tone::warning};
}

QString FriendContactRowRules::modalSubtitle(const FriendConnection& contact, const AppCopy& copy)
{
    // state() is not consulted here; whatever is neither kind of request gets the last text.
    if (contact.isIncomingRequest()) {
        return copy.pick("Incoming pairing request", "收到的配对请求");
    }
    if (contact.isOutgoingRequest()) {
        return copy.pick("Waiting for confirmation", "等待对方确认");
    }
    return copy.pick("Paired contact", "已配对联系人");
}

QString FriendContactRowRules::todayText(const FriendConnection& contact)
{
    // A count of 3 gives "3 / 10"; nothing clamps it, so 12 gives "12 / 10".
    return QString::number(contact.todayReceivedCount) + QStringLiteral(" / 10");
}

FriendContactRowRules::Actions FriendContactRowRules::actions(const FriendConnection& contact,
                                                              bool hasAcceptAndReject, bool hasCancel)
{
    switch (state(contact)) {
    case State::active:
        return Actions::iconButtons;
    case State::incomingRequest:
        // Without its closures a request gets an empty cell, not buttons that could do nothing.
        return hasAcceptAndReject ? Actions::acceptReject : Actions::none;
    case State::outgoingRequest:
        return hasCancel ? Actions::waitingCancel : Actions::none;
    case State::other:
        break;
    }
    return Actions::none;
}

QList<FriendContactRowRules::IconButton>
FriendContactRowRules::iconButtons(const FriendConnection& contact, bool isSelected, const AppCopy& copy)
{
    const QString selectTitle = copy.pick("Select for sending", "选为发送对象");
    // The select button keeps one title and shows its state by icon and tone. For permission and
    // mute, the icon shows the present state and the title what a press would do: a muted contact
    // has bell.slash.fill with "Unmute this contact".
    return {
        isSelected ? IconButton{QStringLiteral("paperplane.fill"), Tone::accent, selectTitle}
                   : IconButton{QStringLiteral("paperplane"), Tone::secondaryText, selectTitle},
        contact.iCanRemindThem
            ? IconButton{QStringLiteral("lock.open"), Tone::accent,
                         copy.pick("Turn off my permission to remind this contact", "关闭我提醒 TA 的权限")}
            : IconButton{QStringLiteral("lock"), Tone::secondaryText,
                         copy.pick("Allow me to remind this contact", "开启我提醒 TA 的权限")},
        contact.muted ? IconButton{QStringLiteral("bell.slash.fill"), Tone::warning,
                                   copy.pick("Unmute this contact", "取消静音此联系人")}
                      : IconButton{QStringLiteral("bell"), Tone::secondaryText,
                                   copy.pick("Mute this contact", "静音此联系人")},
        IconButton{QStringLiteral("trash"), Tone::secondaryText,
                   copy.pick("Remove this contact", "解除联系人关系")},
    };
}

} // namespace vellomark
