/*
 * Builds the settings card and joins its controls to the store. A switch, the stepper or the saved
 * editor passes a small edit to change, which submits it to the update queue; the card does not
 * write to the store itself. In the other direction refresh copies the store's settings into the
 * controls. The quiet-hours editor runs in a separate sheet that the card follows through two
 * QPointers, and editor_ doubles as the flag for being open.
 */
#include "FriendReminders/UI/FriendPermissionCard.h"

#include "FriendReminders/Core/FriendQuietHoursRules.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendLimitStepper.h"
#include "FriendReminders/UI/FriendQuietHoursEditorModal.h"
#include "FriendReminders/UI/FriendReminderCardTitle.h"
#include "FriendReminders/UI/FriendSettingsToggleRow.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/SheetPresenter.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// A titled line with a caption under it, for the rows that are not switches.
QWidget* captionedRow(QWidget* parent, ui::TextProvider title, ui::TextProvider caption,
                      ui::TextLabel** captionOut, QWidget* trailing)
{
    // The row is made before its labels and the trailing widget because it becomes the parent of
    // all of them.
    auto* row = new QWidget(parent);
    row->setFixedHeight(40);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* titleLabel =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::primaryText(), 1, row);
    titleLabel->setText(std::move(title));
    auto* captionLabel =
        new ui::TextLabel(ui::systemFont(12, ui::FontWeight::semibold), RootTheme::secondaryText(), 1, row);
    // Ignored leaves the caption's own width out of the layout's reckoning, so a long caption
    // cannot widen the row or push the trailing control out.
    captionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The quiet-hours row passes no caption: its label stays without text here and is filled by
    // refresh through the pointer given back in `captionOut`.
    if (caption) {
        captionLabel->setText(std::move(caption));
    }
    if (captionOut) {
        *captionOut = captionLabel;
    }
    column->addWidget(titleLabel);
    column->addWidget(captionLabel);
    layout->addLayout(column, 1);
    // Reparenting makes the row the owner of the trailing widget, whichever parent it was created
    // with.
    trailing->setParent(row);
    layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

FriendPermissionCard::FriendPermissionCard(FriendReminderStore& store, QWidget* parent)
    : QWidget(parent), store_(&store), updates_(std::make_unique<FriendSettingsUpdateQueue>(store))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(new FriendReminderCardTitle(
        [](const AppCopy& copy) { return copy.pick("Reminder Permissions", "提醒权限"); },
        QStringLiteral("info.circle"),
        [](const AppCopy& copy) {
            return copy.pick("Choose whether friends may remind you, how many reminders a day, and when "
                             "they stay quiet.",
                             "设置好友能否提醒你、每天最多接收几条提醒，以及何时保持安静。");
        },
        this));

    // Each switch callback captures the new value and sets one field of whatever settings it is
    // later handed. It carries no copy of the other fields, so it cannot put an older value back
    // into them.
    allowReceive_ = new FriendSettingsToggleRow(
        [](const AppCopy& copy) { return copy.pick("Allow others to remind me", "允许别人提醒我"); },
        [](const AppCopy& copy) {
            return copy.pick("Friends can send timed reminders", "好友可给你发送定时提醒");
        },
        [this](bool on) { change([on](FriendReminderSettings& s) { s.allowReceive = on; }); }, this);
    requireConfirmation_ = new FriendSettingsToggleRow(
        [](const AppCopy& copy) { return copy.pick("Require confirmation", "每次提醒需确认"); },
        [](const AppCopy& copy) {
            return copy.pick("Incoming reminders become active after approval", "收到提醒时需手动确认后生效");
        },
        [this](bool on) { change([on](FriendReminderSettings& s) { s.requireConfirmation = on; }); }, this);
    column->addWidget(allowReceive_);
    column->addWidget(requireConfirmation_);

    auto* edit = new QPushButton(this);
    edit->setFlat(true);
    edit->setCursor(Qt::PointingHandCursor);
    edit->setFont(ui::systemFont(13, ui::FontWeight::bold));
    // The house focus ring instead of the style's, a little away from the text.
    edit->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                                       " padding: 1px 4px; outline: none; }")
                            .arg(RootTheme::accent().name()));
    ui::makeKeyboardButton(edit, ui::RingShape::roundedRect(5));
    edit_ = edit;
    column->addWidget(captionedRow(
        this, [](const AppCopy& copy) { return copy.pick("Quiet hours", "静音时段"); }, {}, &summary_, edit));

    stepper_ = new FriendLimitStepper(
        [this](long long value) {
            change([value](FriendReminderSettings& s) { s.dailyReceiveLimit = value; });
        },
        [](const AppCopy& copy) { return copy.pick("daily receive limit", "每日接收上限"); });
    column->addWidget(captionedRow(
        this, [](const AppCopy& copy) { return copy.pick("Daily receive limit", "每日接收上限"); },
        [](const AppCopy& copy) {
            return copy.pick("Do not receive after this limit", "达到上限后不再接收提醒");
        },
        nullptr, stepper_));

    pairedOnly_ = new FriendSettingsToggleRow(
        [](const AppCopy& copy) { return copy.pick("Paired contacts only", "只接收已配对联系人"); },
        [](const AppCopy& copy) {
            return copy.pick("Unpaired users cannot send reminders", "未配对者无法给你发送提醒");
        },
        [this](bool on) { change([on](FriendReminderSettings& s) { s.pairedOnly = on; }); }, this);
    column->addWidget(pairedOnly_);
    // Takes up the spare height, which keeps the notice at the bottom of the card.
    column->addStretch(1);

    auto* notice = new QHBoxLayout;
    notice->setSpacing(5);
    auto* mark = new ui::SymbolView(QStringLiteral("exclamationmark.triangle"), 10, RootTheme::warning(),
                                    ui::FontWeight::semibold, QSize(11, 11), this);
    mark->setContentsMargins(0, 1, 0, 0);
    notice->addWidget(mark, 0, Qt::AlignTop);
    auto* noticeText =
        new ui::TextLabel(ui::systemFont(11, ui::FontWeight::semibold), RootTheme::warning(), 2, this);
    noticeText->setText([](const AppCopy& copy) {
        return copy.pick("The other person cannot create or edit your tasks; they only send reminders.",
                         "对方不能创建或修改你的任务，只能发送提醒。");
    });
    notice->addWidget(noticeText, 1);
    column->addLayout(notice);

    connect(edit, &QAbstractButton::clicked, this, [this] { setEditingQuietHours(true); });
    // Registered after the controls are built, since the callback ends in refresh, which
    // dereferences the switches, the stepper and the summary label. The refresh is needed here
    // because the summary is a finished string in one language.
    ui::applyLanguage(this, [this, edit](const AppCopy& copy) {
        edit->setText(copy.pick("Edit", "编辑"));
        edit->setAccessibleName(copy.pick("Edit quiet hours", "编辑静音时段"));
        ui::setPlainToolTip(edit, copy.pick("Edit quiet hours", "编辑静音时段"));
        refresh();
    });
}

FriendPermissionCard::~FriendPermissionCard()
{
    // The sheet is presented on the window and not owned by the card, so it has to be dismissed
    // here. Disconnecting first keeps the dismissed handler from running on a card that is being
    // destroyed.
    if (sheet_) {
        sheet_->disconnect(this);
        sheet_->dismiss();
    }
}

void FriendPermissionCard::change(const FriendSettingsUpdateQueue::Change& change)
{
    updates_->submit(change);
}

// Nothing in the card connects a store signal to this method, so whoever holds the card has to
// call it when the settings have changed.
void FriendPermissionCard::refresh()
{
    // The QPointer turns null once the store is destroyed; the controls then keep what they last
    // showed.
    if (!store_) {
        return;
    }
    // What the store reports: a change shows once the store publishes the returned settings.
    const FriendReminderSettings settings = store_->settings();
    allowReceive_->setOn(settings.allowReceive);
    requireConfirmation_->setOn(settings.requireConfirmation);
    pairedOnly_->setOn(settings.pairedOnly);
    stepper_->setValue(settings.dailyReceiveLimit);
    summary_->setText(FriendQuietHoursRules::summary(settings, ui::LanguageSource::shared().copy()));
}

QString FriendPermissionCard::quietHoursSummaryText() const
{
    return summary_->text();
}

void FriendPermissionCard::setEditingQuietHours(bool editing)
{
    // Asking for the state the card is already in does nothing, so a second click on Edit cannot
    // open a second sheet.
    if (editing == isEditingQuietHours() || !store_) {
        return;
    }
    if (!editing) {
        if (sheet_) {
            sheet_->dismiss();
        }
        // Cleared here as well as in the dismissed handler, so that isEditingQuietHours is false
        // on return no matter when the signal arrives.
        editor_ = nullptr;
        sheet_ = nullptr;
        return;
    }
    // Both editor callbacks go through a QPointer: a raw `this` would dangle if one of them ran
    // after the card was gone.
    const QPointer<FriendPermissionCard> self(this);
    // Pending settings go before the store's. If 23:00 was just saved and is still pending while
    // the store reports 22:00, reopening the editor starts from 23:00.
    auto* editor = new FriendQuietHoursEditorModal(
        updates_->pendingSettings().value_or(store_->settings()),
        [self](const FriendReminderSettings& saved) {
            if (self) {
                // `saved` is a full copy from the time the sheet was opened, so its other fields
                // may be out of date by now. Taking over just the two times keeps a switch changed
                // since then. The copy is captured by value because the edit may outlive this
                // callback.
                self->change([saved](FriendReminderSettings& s) {
                    s.quietStartLocalTime = saved.quietStartLocalTime;
                    s.quietEndLocalTime = saved.quietEndLocalTime;
                });
            }
        },
        [self] {
            if (self) {
                self->setEditingQuietHours(false);
            }
        });
    editor_ = editor;
    sheet_ = ui::SheetPresenter::present(window(), editor);
    // Covers a sheet that is dismissed without setEditingQuietHours; otherwise the card could go
    // on counting as editing and refuse to open the editor again.
    connect(sheet_, &ui::SheetPresenter::dismissed, this, [this] {
        editor_ = nullptr;
        sheet_ = nullptr;
    });
}

} // namespace vellomark
