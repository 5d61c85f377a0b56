/*
 * Builds one row of the contacts table in the constructor and afterwards only paints it. build()
 * lays the cells out from left to right at the widths in FriendContactColumns, takes wording and
 * tones from FriendContactRowRules, and leaves the last cell to buildActions(), which picks the
 * buttons from the contact and from which closures were given. The content is never updated in
 * place: shows() compares the stored contact, selection and language with the wanted ones, and a
 * caller that gets false has to make a new row.
 */
#include "FriendReminders/UI/FriendContactRow.h"

#include "Core/OutsideText.h"
#include "FriendReminders/Core/FriendContactRowRules.h"
#include "FriendReminders/UI/FriendAvatar.h"
#include "FriendReminders/UI/FriendContactsHeader.h"
#include "FriendReminders/UI/FriendIconButton.h"
#include "FriendReminders/UI/FriendListParts.h"
#include "FriendReminders/UI/FriendModalIconActionButton.h"
#include "FriendReminders/UI/FriendReminderToneColor.h"
#include "FriendReminders/UI/FriendStatusBadge.h"
#include "UI/Accessibility.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// The state word's dot.
class StatusDot : public QWidget {
public:
    StatusDot(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

// Calling an empty std::function throws std::bad_function_call, so a missing closure turns the
// click into a no-op here.
void call(const std::function<void()>& action)
{
    if (action) {
        action();
    }
}

} // namespace

FriendContactRow::FriendContactRow(const FriendConnection& contact, bool isSelected, Actions actions,
                                   QWidget* parent)
    : FriendContactRow(Variant::panel, contact, isSelected, std::move(actions), parent)
{
}

// build() reads contact_ and actions_, so both are set before the body runs. The variant travels
// as an argument because a virtual call made during this constructor would not reach the subclass.
FriendContactRow::FriendContactRow(Variant variant, const FriendConnection& contact, bool isSelected,
                                   Actions actions, QWidget* parent)
    : QWidget(parent), contact_(contact), isSelected_(isSelected),
      language_(ui::LanguageSource::shared().copy().language), actions_(std::move(actions))
{
    build(variant, isSelected);
}

// The language counts as well because the texts are fixed when the row is built: after a switch
// from English to Chinese an unchanged contact still gives false.
bool FriendContactRow::shows(const FriendConnection& contact, bool isSelected) const
{
    return contact == contact_ && isSelected == isSelected_ &&
           language_ == ui::LanguageSource::shared().copy().language;
}

QStringList FriendContactRow::texts() const
{
    return texts_;
}

void FriendContactRow::build(Variant variant, bool isSelected)
{
    const bool modal = variant == Variant::modal;
    const FriendContactColumns& columns =
        modal ? FriendContactColumns::modal() : FriendContactColumns::panel();
    const AppCopy copy = ui::LanguageSource::shared().copy();
    setFixedHeight(modal ? 58 : 46);
    // In the modal, 58 is the 12 of horizontal padding plus the 36 of the avatar plus the 10 of
    // spacing after it, so the line's indent matches where the name starts. A change to one of
    // those three needs a change here. The panel's line has no indent.
    hairlineIndent_ = modal ? 58 : 0;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(columns.horizontalPadding, 0, columns.horizontalPadding, 0);
    row->setSpacing(columns.spacing);

    // Contact: avatar, name and subtitle.
    auto* who = new QWidget(this);
    auto* whoRow = new QHBoxLayout(who);
    whoRow->setContentsMargins(0, 0, 0, 0);
    whoRow->setSpacing(modal ? 10 : 7);
    whoRow->addWidget(new FriendAvatar(contact_.displayName, modal ? 36 : 32, who), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(modal ? 3 : 1);
    auto* name = friendListText(isolatedText(contact_.displayName), 13, ui::FontWeight::bold,
                                RootTheme::primaryText(), who);
    name->setShowsFullTextToolTip(true);
    // Ignored makes the layout disregard the width of the text, so a long name cannot widen the
    // cell and push the later columns away from their titles. The subtitle follows the same rule.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const QString subtitle = modal ? FriendContactRowRules::modalSubtitle(contact_, copy)
                                   : copy.pick("Paired account", "已配对账号");
    auto* sub = friendListText(subtitle, 11, ui::FontWeight::semibold, RootTheme::secondaryText(), who);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Equal stretches above and below keep the two lines together in the vertical middle of the
    // row.
    names->addStretch(1);
    names->addWidget(name);
    names->addWidget(sub);
    names->addStretch(1);
    whoRow->addLayout(names, 1);
    row->addWidget(friendFlexibleListCell(who, columns.contact, this));

    // The two badges.
    const FriendContactRowRules::Badge permission = FriendContactRowRules::permissionBadge(contact_, copy);
    const FriendContactRowRules::Badge receive = FriendContactRowRules::receiveBadge(contact_, copy);
    auto* permissionBadge = new FriendStatusBadge(permission.title, friendToneColor(permission.tone));
    // A badge may be narrower than its column but not wider: at most 72 in the panel and 98 in the
    // modal for this one.
    permissionBadge->setMaximumWidth(columns.mayRemind);
    row->addWidget(friendListCell(permissionBadge, columns.mayRemind, Qt::AlignHCenter, this));
    auto* receiveBadge = new FriendStatusBadge(receive.title, friendToneColor(receive.tone));
    receiveBadge->setMaximumWidth(columns.mayBeReminded);
    row->addWidget(friendListCell(receiveBadge, columns.mayBeReminded, Qt::AlignHCenter, this));

    // Today.
    const QString today = FriendContactRowRules::todayText(contact_);
    // Made without a parent; adding it to the row's layout below makes this widget its parent and
    // so its owner.
    auto* todayLabel = friendListText(today, 13, ui::FontWeight::bold, RootTheme::secondaryText(), nullptr,
                                      ui::FontDesign::rounded);
    todayLabel->setAlignment(Qt::AlignHCenter);
    todayLabel->setFixedWidth(columns.today);
    row->addWidget(todayLabel, 0, Qt::AlignVCenter);

    // State word with its dot.
    const FriendContactRowRules::Badge status = FriendContactRowRules::status(contact_, copy);
    auto* state = new QWidget(this);
    state->setFixedWidth(columns.status);
    auto* stateRow = new QHBoxLayout(state);
    stateRow->setContentsMargins(0, 0, 0, 0);
    stateRow->setSpacing(6);
    stateRow->addWidget(new StatusDot(friendToneColor(status.tone), state), 0, Qt::AlignVCenter);
    auto* word = friendListText(status.title, 12, ui::FontWeight::bold, RootTheme::secondaryText(), state);
    // The word gets what the dot and the gap leave of the column: 64 - 6 - 6 = 52 in the panel, 76
    // - 6 - 6 = 64 in the modal. Ignoring its own width keeps a longer word from asking for more.
    word->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    stateRow->addWidget(word, 1, Qt::AlignVCenter);
    row->addWidget(state);

    // The stretch takes up spare width so that the buttons sit at the trailing edge, and
    // minimumSpacer keeps a gap when nothing is spare. The header ends with the same pair, which
    // keeps its last title over the buttons.
    row->addStretch(1);
    row->addSpacing(columns.minimumSpacer);
    auto* actionsCell = buildActions(variant, isSelected, this);
    // At least the column's width; two English buttons need a little more, taken from the
    // flexible part of the row rather than cut off.
    actionsCell->setMinimumWidth(columns.actions);
    actionsCell->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row->addWidget(actionsCell);

    // Holds the same strings the labels were given, except that the name passes through
    // singleLineText here and through isolatedText in its label. texts() returns this list without
    // asking the widgets.
    texts_ = {ui::singleLineText(contact_.displayName),
              subtitle,
              permission.title,
              receive.title,
              today,
              status.title};
}

// Fills the last cell with one of four contents and appends every button to buttons_ in the order
// it is laid out, so buttons() matches the screen. The returned box belongs to the given parent.
QWidget* FriendContactRow::buildActions(Variant variant, bool isSelected, QWidget* parent)
{
    const bool modal = variant == Variant::modal;
    const AppCopy copy = ui::LanguageSource::shared().copy();
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    const auto addMini = [&](const char* english, const char* chinese, const QColor& color,
                             const std::function<void()>& action) {
        auto* button = friendMiniButton(english, chinese, color, action, box);
        // Every request row repeats these: the name says whose request it acts on.
        ui::setAccessibleText(button, [english, chinese, name = contact_.displayName](const AppCopy& names) {
            return ui::actionOn(names.pick(english, chinese), name);
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
        buttons_ << button;
    };
    // Accept and reject count only as a pair: with just one of them set, the first flag is false.
    // The && converts a std::function to bool by itself, while onCancel alone needs the cast
    // because that conversion is explicit.
    switch (FriendContactRowRules::actions(contact_, actions_.onAccept && actions_.onReject,
                                           static_cast<bool>(actions_.onCancel))) {
    case FriendContactRowRules::Actions::iconButtons: {
        row->setSpacing(modal ? 8 : 6);
        // Icons and closures are matched by index alone. iconButtons() must therefore return no
        // more than four entries, in the order select, can remind, muted, delete; a new or moved
        // icon needs the same change in this list.
        const QList<std::function<void()>> calls{actions_.onToggleSelect, actions_.onToggleCanRemind,
                                                 actions_.onToggleMuted, actions_.onDelete};
        const QList<FriendContactRowRules::IconButton> icons =
            FriendContactRowRules::iconButtons(contact_, isSelected, copy);
        for (qsizetype i = 0; i < icons.size(); ++i) {
            // Each button's handler holds its own copy of the closure, since the click comes long
            // after calls has gone out of scope.
            const std::function<void()> action = calls[i];
            QAbstractButton* button = nullptr;
            if (modal) {
                button = new FriendModalIconActionButton(
                    icons[i].systemImage, icons[i].title, friendToneColor(icons[i].tone),
                    [action] { call(action); }, box);
            } else {
                button = new FriendIconButton(
                    icons[i].systemImage, icons[i].title, friendToneColor(icons[i].tone),
                    [action] { call(action); }, box);
            }
            // The title alone would be the same on every row, so the accessible name also carries
            // the contact's name. It is a fixed text, renewed when a language change leads to a
            // new row.
            button->setAccessibleName(ui::actionOn(icons[i].title, contact_.displayName));
            row->addWidget(button, 0, Qt::AlignVCenter);
            buttons_ << button;
        }
        break;
    }
    case FriendContactRowRules::Actions::acceptReject:
        row->setSpacing(8);
        addMini("Accept", "接受", RootTheme::accent(), actions_.onAccept);
        addMini("Reject", "拒绝", RootTheme::secondaryText(), actions_.onReject);
        break;
    case FriendContactRowRules::Actions::waitingCancel: {
        row->setSpacing(8);
        auto* waiting =
            new ui::TextLabel(ui::systemFont(12, ui::FontWeight::bold), RootTheme::secondaryText(), 1, box);
        waiting->setText(copy.pick("Waiting", "等待确认"));
        row->addWidget(waiting, 0, Qt::AlignVCenter);
        addMini("Cancel", "取消请求", RootTheme::secondaryText(), actions_.onCancel);
        break;
    }
    // No action fits, so buttons_ stays empty and a dash marks the cell.
    case FriendContactRowRules::Actions::none: {
        auto* dash =
            new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::secondaryText(), 1, box);
        dash->setText(QStringLiteral("-"));
        row->addWidget(dash, 0, Qt::AlignVCenter);
        break;
    }
    }
    return box;
}

// A row paints no fill unless a subclass overrides this.
void FriendContactRow::paintBackground(QPainter&)
{
}

void FriendContactRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The background comes first so that a fill does not cover the hairline.
    paintBackground(painter);
    paintFriendListRowHairline(painter, rect(), hairlineIndent_);
}

} // namespace vellomark
