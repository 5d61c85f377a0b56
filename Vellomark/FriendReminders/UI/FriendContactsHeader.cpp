/*
 * Lays out and paints the column titles over the contact rows, and supplies the widths that both
 * use. The constructor picks one of two sets of measures by variant and adds the titles in the
 * order in which FriendContactRow adds its cells, ending with the same stretch and spacer. A
 * column added, moved or resized on one side only would leave titles and cells out of line.
 */
#include "FriendReminders/UI/FriendContactsHeader.h"

#include "FriendReminders/UI/FriendListParts.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

const FriendContactColumns& FriendContactColumns::panel()
{
    // The two last titled columns hold "Can remind me" and "Pending" whole.
    static const FriendContactColumns columns{190, 72, 92, 52, 64, 6, 130, 6, 4};
    return columns;
}

const FriendContactColumns& FriendContactColumns::modal()
{
    // The values follow the field order of the struct: 220 is contact, 148 actions, 10 spacing and
    // 12 horizontalPadding. Reordering the fields would silently shift them. Being static, the
    // object outlives every reference handed out.
    static const FriendContactColumns columns{220, 98, 104, 72, 76, 8, 148, 10, 12};
    return columns;
}

FriendContactsHeader::FriendContactsHeader(QWidget* parent) : FriendContactsHeader(Variant::panel, parent)
{
}

FriendContactsHeader::FriendContactsHeader(Variant variant, QWidget* parent)
    : QWidget(parent), variant_(variant)
{
    const bool modal = variant == Variant::modal;
    const FriendContactColumns& columns =
        modal ? FriendContactColumns::modal() : FriendContactColumns::panel();
    setFixedHeight(modal ? 36 : 28);
    auto* row = new QHBoxLayout(this);
    padding_ = columns.horizontalPadding;
    row->setContentsMargins(columns.horizontalPadding, 0, columns.horizontalPadding, 0);
    row->setSpacing(columns.spacing);
    // Adds a title of fixed width. The contact title does not go through here because its cell is
    // flexible, as it is in the rows.
    const auto add = [&](ui::TextProvider title, int width, Qt::Alignment alignment) {
        ui::TextLabel* label = friendListHeaderTitle(modal, std::move(title), this);
        label->setAlignment(alignment);
        label->setFixedWidth(width);
        row->addWidget(label, 0, Qt::AlignVCenter);
    };
    row->addWidget(friendFlexibleListCell(
        friendListHeaderTitle(
            modal, [](const AppCopy& copy) { return copy.pick("Contact", "联系人"); }, this),
        columns.contact, this));
    add([](const AppCopy& copy) { return copy.pick("I can remind", "我可提醒 TA"); }, columns.mayRemind,
        Qt::AlignHCenter);
    add([](const AppCopy& copy) { return copy.pick("Can remind me", "TA 可提醒我"); }, columns.mayBeReminded,
        Qt::AlignHCenter);
    if (modal) {
        add([](const AppCopy& copy) { return copy.pick("Today", "今日"); }, columns.today, Qt::AlignHCenter);
        // Left aligned, as the rows start this cell with the dot; the panel centres the title
        // instead.
        add([](const AppCopy& copy) { return copy.pick("Status", "状态"); }, columns.status, Qt::AlignLeft);
    } else {
        add([](const AppCopy& copy) { return copy.pick("Today", "今日限额"); }, columns.today,
            Qt::AlignHCenter);
        add([](const AppCopy& copy) { return copy.pick("Status", "状态"); }, columns.status,
            Qt::AlignHCenter);
    }
    row->addStretch(1);
    row->addSpacing(columns.minimumSpacer);
    add([](const AppCopy& copy) { return copy.pick("Actions", "操作"); }, columns.actions, Qt::AlignRight);
}

void FriendContactsHeader::setTrailingInset(int inset)
{
    // Starts from the stored padding and not from the current margin, so repeated calls replace
    // the inset and do not add up: with padding 4, an inset of 10 gives 14, and a later 0 gives 4
    // again.
    layout()->setContentsMargins(padding_, 0, padding_ + inset, 0);
}

void FriendContactsHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFriendListHeader(painter, rect(), variant_ == Variant::modal);
}

} // namespace vellomark
