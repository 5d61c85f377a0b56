/*
 * Lays out one incoming request as avatar, name over caption, and two buttons that run the
 * functions passed in. The row knows neither the store nor the connection's ID: it takes only the
 * display name, once, at construction, so showing a different request means building a new row.
 */
#include "FriendReminders/UI/FriendRequestRow.h"

#include "Core/OutsideText.h"
#include "FriendReminders/UI/FriendAvatar.h"
#include "FriendReminders/UI/FriendReminderButton.h"
#include "UI/Accessibility.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellomark {

FriendRequestRow::FriendRequestRow(const FriendConnection& request, std::function<void()> onAccept,
                                   std::function<void()> onReject, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new FriendAvatar(request.displayName, 38, this), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::primaryText(), 1, this);
    name->setText(ui::singleLineText(isolatedText(request.displayName)));
    name->setShowsFullTextToolTip(true);
    // The ignored width lets a long name shrink to the space the buttons leave instead of pushing
    // them out; the tooltip then holds the full name.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* caption =
        new ui::TextLabel(ui::systemFont(12, ui::FontWeight::semibold), RootTheme::secondaryText(), 1, this);
    caption->setText([](const AppCopy& copy) { return copy.pick("Requests to remind you", "请求提醒你"); });
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(name);
    column->addWidget(caption);
    row->addLayout(column, 1);
    row->addSpacing(6);
    accept_ = new FriendReminderButton(
        FriendReminderButtonStyle::mini(RootTheme::accent()),
        [](const AppCopy& copy) { return copy.pick("Accept", "接受"); }, this);
    reject_ = new FriendReminderButton(
        FriendReminderButtonStyle::mini(RootTheme::secondaryText()),
        [](const AppCopy& copy) { return copy.pick("Reject", "拒绝"); }, this);
    // Every request repeats these: the name says whose request it acts on.
    ui::setAccessibleText(accept_, [name = request.displayName](const AppCopy& copy) {
        // The name is captured by value because this function can run after the constructor, when
        // the request reference may no longer be valid.
        return ui::actionOn(copy.pick("Accept", "接受"), name);
    });
    ui::setAccessibleText(reject_, [name = request.displayName](const AppCopy& copy) {
        return ui::actionOn(copy.pick("Reject", "拒绝"), name);
    });
    row->addWidget(accept_, 0, Qt::AlignVCenter);
    row->addWidget(reject_, 0, Qt::AlignVCenter);
    connect(accept_, &QAbstractButton::clicked, this, [onAccept = std::move(onAccept)] {
        // Calling an empty std::function throws, so a row built without a handler simply ignores
        // the click.
        if (onAccept) {
            onAccept();
        }
    });
    connect(reject_, &QAbstractButton::clicked, this, [onReject = std::move(onReject)] {
        // Same rule as for accepting: the handler is optional.
        if (onReject) {
            onReject();
        }
    });
}

} // namespace vellomark
