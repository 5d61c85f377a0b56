/*
 * Fixes the column widths of the records table and lays out its title row from them, for the panel
 * or the modal. The variant given to the constructor picks the widths, the height and the title
 * style, and paintEvent() reads it again. Content is the one column that stretches. The action
 * title gets its width from actionWidth() by way of the language hook, since button texts differ
 * in length between languages.
 */
#include "FriendReminders/UI/FriendReminderRecordsHeader.h"

#include "FriendReminders/UI/FriendListParts.h"
#include "UI/TextLabel.h"

#include <QAbstractButton>
#include <map>

#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

const FriendReminderRecordColumns& FriendReminderRecordColumns::panel()
{
    // Values in field order: direction, target, time, status, action, spacing, horizontal padding.
    // The two minimums are left out and keep their defaults, 76 and 56.
    static const FriendReminderRecordColumns columns{118, 180, 108, 96, 126, 12, 4};
    return columns;
}

const FriendReminderRecordColumns& FriendReminderRecordColumns::modal()
{
    // The time column holds "Tomorrow 09:05" whole; the target column gives the room.
    static const FriendReminderRecordColumns columns{88, 178, 112, 96, 126, 12, 12};
    return columns;
}

// Returns the wider of the fixed column and the two buttons with a gap of 8. Buttons of 50 and 52
// need 110, so 126 stands; buttons of 70 and 64 need 142, which wins. It creates widgets, so it
// must run on the GUI thread.
int FriendReminderRecordColumns::actionWidth() const
{
    const AppCopy copy = ui::LanguageSource::shared().copy();
    // Measured once per language: the buttons' own size, as the rows draw them.
    static std::map<AppLanguage, int> measured;
    auto found = measured.find(copy.language);
    if (found == measured.end()) {
        // Built without a parent, so both must be deleted by hand once measured.
        QAbstractButton* accept = friendMiniButton("Accept", "接受", Qt::black, {}, nullptr);
        QAbstractButton* reject = friendMiniButton("Reject", "拒绝", Qt::black, {}, nullptr);
        found = measured.emplace(copy.language, accept->sizeHint().width() + 8 + reject->sizeHint().width())
                    .first;
        delete accept;
        delete reject;
    }
    return std::max(action, found->second);
}

FriendReminderRecordsHeader::FriendReminderRecordsHeader(QWidget* parent)
    : FriendReminderRecordsHeader(Variant::panel, parent)
{
}

FriendReminderRecordsHeader::FriendReminderRecordsHeader(Variant variant, QWidget* parent)
    : QWidget(parent), variant_(variant)
{
    const bool modal = variant == Variant::modal;
    const FriendReminderRecordColumns& columns =
        modal ? FriendReminderRecordColumns::modal() : FriendReminderRecordColumns::panel();
    setFixedHeight(modal ? 36 : 28);
    auto* row = new QHBoxLayout(this);
    padding_ = columns.horizontalPadding;
    row->setContentsMargins(columns.horizontalPadding, 0, columns.horizontalPadding, 0);
    row->setSpacing(columns.spacing);
    ui::TextLabel* label = nullptr;
    // Width 0 marks the stretching column. `label` keeps pointing at the title added last, and the
    // language hook below relies on that being Action.
    const auto add = [&](ui::TextProvider title, int width, Qt::Alignment alignment) {
        label = friendListHeaderTitle(modal, std::move(title), this);
        label->setAlignment(alignment);
        if (width > 0) {
            label->setFixedWidth(width);
            row->addWidget(label, 0, Qt::AlignVCenter);
        } else {
            // Ignored drops the text's own width, leaving the stretch and the minimum to decide.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setMinimumWidth(columns.contentMinimum);
            row->addWidget(label, 1, Qt::AlignVCenter);
        }
    };
    row->addWidget(friendFlexibleListCell(
        friendListHeaderTitle(
            modal, [](const AppCopy& copy) { return copy.pick("Direction", "方向"); }, this),
        columns.direction, this, columns.directionMinimum));
    row->addWidget(friendFlexibleListCell(
        friendListHeaderTitle(
            modal, [](const AppCopy& copy) { return copy.pick("Target", "对象"); }, this),
        columns.target, this));
    add([](const AppCopy& copy) { return copy.pick("Content", "内容"); }, 0, Qt::AlignLeft);
    add([](const AppCopy& copy) { return copy.pick("Time", "时间"); }, columns.time, Qt::AlignLeft);
    add([](const AppCopy& copy) { return copy.pick("Status", "状态"); }, columns.status, Qt::AlignLeft);
    add([](const AppCopy& copy) { return copy.pick("Action", "操作"); }, columns.action, Qt::AlignRight);
    // `columns` refers to a function static, so the hook may use it after the constructor returns.
    ui::applyLanguage(label,
                      [label, &columns](const AppCopy&) { label->setFixedWidth(columns.actionWidth()); });
}

void FriendReminderRecordsHeader::setTrailingInset(int inset)
{
    // Counted from padding_, not from the current margin, so repeated calls do not add up and 0
    // restores the start. Padding 12 with inset 14 gives 26.
    layout()->setContentsMargins(padding_, 0, padding_ + inset, 0);
}

void FriendReminderRecordsHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFriendListHeader(painter, rect(), variant_ == Variant::modal);
}

} // namespace vellomark
