/*
 * Lays out one reminder as a row of cells: direction, contact, message, time, state and action. A
 * variant picks the sizes, so the panel and the modal share one build. The row is filled once, at
 * construction, for a given moment and language, and has no way to update its cells. Instead it
 * remembers the texts that depend on time, and shows() compares them with fresh ones to tell
 * whether the row still fits or has to be replaced.
 */
#include "FriendReminders/UI/FriendReminderRecordRow.h"

#include "Core/OutsideText.h"
#include "FriendReminders/Core/FriendReminderDateMath.h"
#include "FriendReminders/UI/FriendAvatar.h"
#include "FriendReminders/UI/FriendDirectionBadge.h"
#include "FriendReminders/UI/FriendIconButton.h"
#include "FriendReminders/UI/FriendListParts.h"
#include "FriendReminders/UI/FriendModalIconActionButton.h"
#include "FriendReminders/UI/FriendReminderButton.h"
#include "FriendReminders/UI/FriendReminderRecordsHeader.h"
#include "FriendReminders/UI/FriendReminderToneColor.h"
#include "FriendReminders/UI/FriendStatusBadge.h"
#include "UI/Accessibility.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

FriendReminderRecordRow::FriendReminderRecordRow(const FriendReminderRecord& record, bool isAddedToToday,
                                                 const QDateTime& now, Actions actions, QWidget* parent)
    : FriendReminderRecordRow(Variant::panel, record, isAddedToToday, now, std::move(actions), parent)
{
}

// The action is worked out once from the record and the Today flag, and buildActions() relies on
// it. A change in either therefore needs a new row, which is why shows() compares both.
FriendReminderRecordRow::FriendReminderRecordRow(Variant variant, const FriendReminderRecord& record,
                                                 bool isAddedToToday, const QDateTime& now, Actions actions,
                                                 QWidget* parent)
    : QWidget(parent), record_(record), isAddedToToday_(isAddedToToday),
      action_(friendReminderRecordAction(record, isAddedToToday)), actions_(std::move(actions))
{
    build(variant, now);
}

// Collects what can change while the record stays the same, because it depends on the clock or the
// language. The state's colour is included as text with its alpha, so a change of tone counts even
// when the title stays the same.
QStringList FriendReminderRecordRow::timeTexts(const QDateTime& now) const
{
    const AppCopy copy = ui::LanguageSource::shared().copy();
    return {FriendReminderDateMath::shortDateTime(record_.scheduledAt ? record_.scheduledAt : record_.dueAt,
                                                  copy, now),
            FriendReminderRecordState::title(record_, copy, now),
            friendToneColor(FriendReminderRecordState::tone(record_, now)).name(QColor::HexArgb),
            FriendDirectionBadge::text(record_, copy)};
}

// True only if a row built now would look the same. The cheap comparisons come first; the texts
// are formatted only when record and flag already match.
bool FriendReminderRecordRow::shows(const FriendReminderRecord& record, bool isAddedToToday,
                                    const QDateTime& now) const
{
    return record == record_ && isAddedToToday == isAddedToToday_ && timeTexts(now) == shownTimeTexts_;
}

void FriendReminderRecordRow::build(Variant variant, const QDateTime& now)
{
    const bool modal = variant == Variant::modal;
    const FriendReminderRecordColumns& columns =
        modal ? FriendReminderRecordColumns::modal() : FriendReminderRecordColumns::panel();
    const AppCopy copy = ui::LanguageSource::shared().copy();
    setFixedHeight(modal ? 58 : 38);
    // The modal's hairline starts 42 points in, the panel's at the row's edge.
    hairlineIndent_ = modal ? 42 : 0;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(columns.horizontalPadding, 0, columns.horizontalPadding, 0);
    row->setSpacing(columns.spacing);

    auto* direction = new FriendDirectionBadge(record_);
    // Limits the badge itself, so that a long text cannot push it beyond its column.
    direction->setMaximumWidth(columns.direction);
    row->addWidget(
        friendFlexibleListCell(direction, columns.direction, this, columns.directionMinimum, Qt::AlignLeft));

    auto* target = new QWidget(this);
    auto* targetRow = new QHBoxLayout(target);
    targetRow->setContentsMargins(0, 0, 0, 0);
    targetRow->setSpacing(modal ? 9 : 8);
    targetRow->addWidget(new FriendAvatar(record_.displayName, modal ? 32 : 26, target), 0, Qt::AlignVCenter);
    auto* name = friendListText(isolatedText(record_.displayName), 13,
                                modal ? ui::FontWeight::bold : ui::FontWeight::semibold,
                                RootTheme::primaryText(), target);
    name->setShowsFullTextToolTip(true);
    // With the width hint ignored, a long name cannot widen its column. It takes the room left
    // beside the avatar, and the tool tip holds the full text.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    targetRow->addWidget(name, 1, Qt::AlignVCenter);
    row->addWidget(friendFlexibleListCell(target, columns.target, this));

    auto* message = new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), RootTheme::primaryText(),
                                      modal ? 2 : 1, this);
    // The panel has room for one line, so line breaks are folded away first; the modal keeps the
    // message as written and allows two lines.
    message->setText(isolatedText(modal ? record_.message : ui::singleLineText(record_.message)));
    message->setShowsFullTextToolTip(true);
    // The message is the stretching cell. Ignoring its own width hint lets it shrink or grow with
    // the row, down to the minimum set next, whatever the length of the text.
    message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    message->setMinimumWidth(columns.contentMinimum);
    row->addWidget(message, 1, Qt::AlignVCenter);

    // A record without a scheduled time shows its due time instead. timeTexts() makes the same
    // choice, and the two must stay alike or shows() would compare a time the row does not
    // display.
    const QString time = FriendReminderDateMath::shortDateTime(
        record_.scheduledAt ? record_.scheduledAt : record_.dueAt, copy, now);
    auto* timeLabel = friendListText(time, 13, ui::FontWeight::semibold, RootTheme::secondaryText(), this);
    timeLabel->setFixedWidth(columns.time);
    row->addWidget(timeLabel, 0, Qt::AlignVCenter);

    const QString state = FriendReminderRecordState::title(record_, copy, now);
    auto* badge =
        new FriendStatusBadge(state, friendToneColor(FriendReminderRecordState::tone(record_, now)));
    badge->setMaximumWidth(columns.status);
    row->addWidget(friendListCell(badge, columns.status, Qt::AlignLeft, this));

    QWidget* actionCell = buildActions(variant);
    // The width is the same for every action, even the plain dash, so the columns before it line
    // up from row to row.
    actionCell->setFixedWidth(columns.actionWidth());
    row->addWidget(actionCell);

    texts_ = {direction->text(), ui::singleLineText(record_.displayName), record_.message, time, state};
    // Taken with the same moment as the labels above, so that shows() later compares against what
    // the row really displays.
    shownTimeTexts_ = timeTexts(now);
}

// Fills the last cell with what action_ calls for: two buttons, one button, a mark or a dash. The
// leading stretch pushes it to the right edge. Only things that can be pressed go into buttons_,
// so that list stays empty for a mark or a dash.
QWidget* FriendReminderRecordRow::buildActions(Variant variant)
{
    const bool modal = variant == Variant::modal;
    const AppCopy copy = ui::LanguageSource::shared().copy();
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    // Every row repeats its action's label: the name says which reminder it acts on.
    const QString target = QStringLiteral("%1: %2").arg(ui::singleLineText(record_.displayName),
                                                        ui::singleLineText(record_.message));
    const auto name = [target](QAbstractButton* button, const char* english, const char* chinese) {
        // The provider is kept beyond this function, so it holds its own copy of the target. The
        // two labels are kept as bare pointers, which works because callers pass string literals,
        // and those live as long as the program.
        ui::setAccessibleText(button, [english, chinese, target](const AppCopy& names) {
            return ui::actionOn(names.pick(english, chinese), target);
        });
    };
    // Captures by reference and is used only inside this function; it must not be stored or called
    // later.
    const auto addMini = [&](const char* english, const char* chinese, const QColor& color,
                             const std::function<void()>& action) {
        auto* button = friendMiniButton(english, chinese, color, action, box);
        name(button, english, chinese);
        row->addWidget(button, 0, Qt::AlignVCenter);
        buttons_ << button;
    };
    switch (action_) {
    case FriendReminderRecordAction::acceptReject:
        addMini("Accept", "接受", RootTheme::accent(), actions_.onAccept);
        addMini("Reject", "拒绝", RootTheme::secondaryText(), actions_.onReject);
        break;
    // A mark and not a button, since nothing is left to do. Its box is the symbol size plus 4: 19
    // points in the modal, 18 in the panel.
    case FriendReminderRecordAction::addedToToday: {
        actionToolTip_ = copy.pick("Already added to Today", "已加入今日任务");
        const qreal size = modal ? 15 : 14;
        auto* mark =
            new ui::SymbolView(QStringLiteral("checkmark.circle.fill"), size, RootTheme::success(),
                               ui::FontWeight::semibold, QSize(qRound(size) + 4, qRound(size) + 4), box);
        ui::setPlainToolTip(mark, actionToolTip_);
        row->addWidget(mark, 0, Qt::AlignVCenter);
        break;
    }
    case FriendReminderRecordAction::addToToday: {
        actionToolTip_ = copy.pick("Add as a Today task", "加入任务");
        const std::function<void()> action = actions_.onAddTask;
        // Wraps a copy of the callback so that a missing one makes the press do nothing instead of
        // throwing.
        const auto call = [action] {
            if (action) {
                action();
            }
        };
        QAbstractButton* button = nullptr;
        if (modal) {
            button = new FriendModalIconActionButton(QStringLiteral("plus"), actionToolTip_,
                                                     RootTheme::accent(), call, box);
        } else {
            button =
                new FriendIconButton(QStringLiteral("plus"), actionToolTip_, RootTheme::accent(), call, box);
        }
        // Replaces the bare label with one that names the reminder, as addMini does for the text
        // buttons.
        name(button, "Add as a Today task", "加入任务");
        row->addWidget(button, 0, Qt::AlignVCenter);
        buttons_ << button;
        break;
    }
    case FriendReminderRecordAction::withdraw:
        addMini("Withdraw", "可撤回", RootTheme::accent(), actions_.onWithdraw);
        break;
    case FriendReminderRecordAction::none:
        row->addWidget(
            friendListText(QStringLiteral("-"), 13, ui::FontWeight::bold, RootTheme::secondaryText(), box), 0,
            Qt::AlignVCenter);
        break;
    }
    return box;
}

// Empty on purpose: the panel row has no fill, and a derived row overrides this to draw under the
// hairline.
void FriendReminderRecordRow::paintBackground(QPainter&)
{
}

void FriendReminderRecordRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The background goes first, so a fill drawn by a derived row cannot hide the hairline.
    paintBackground(painter);
    paintFriendListRowHairline(painter, rect(), hairlineIndent_);
}

} // namespace vellomark
