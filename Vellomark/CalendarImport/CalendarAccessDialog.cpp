/*
 * Asks one permission question on a card and delivers one answer for it. present() creates the
 * card, hands it to a sheet over the asker's window and ties the sheet's dismissal to respond(),
 * where both buttons lead too. The stored callback doubles as the "still open" flag: whichever
 * path comes first, button, dismissal or destruction, takes it out, and later ones find it empty
 * and do nothing.
 */
#include "CalendarImport/CalendarAccessDialog.h"

#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/SheetPresenter.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace vellomark {

namespace {

constexpr int kWidth = 380;
constexpr int kPadding = 24;
constexpr qreal kCornerRadius = 18;

} // namespace

CalendarAccessDialog* CalendarAccessDialog::present(QWidget* asker, QList<CalendarEntityType> types,
                                                    Answer answer, ui::LanguageSource& language)
{
    if (asker == nullptr || asker->window() == nullptr) {
        // The callback runs before present() returns, so the caller may get NotShown before it
        // sees the null pointer.
        if (answer) {
            answer(AccessAnswer::NotShown);
        }
        return nullptr;
    }
    auto* dialog = new CalendarAccessDialog(std::move(types), std::move(answer), language);
    // The sheet exists only after the card has been constructed, so the constructor cannot use
    // sheet_.
    dialog->sheet_ = ui::SheetPresenter::present(asker->window(), dialog);
    // Escape closes the sheet without an answer.
    connect(dialog->sheet_, &ui::SheetPresenter::dismissed, dialog,
            [dialog] { dialog->respond(AccessAnswer::Dismissed); });
    return dialog;
}

bool CalendarAccessDialog::windowShowsSheet(const QWidget* window)
{
    if (window == nullptr) {
        return false;
    }
    // The search covers all descendants and also finds sheets that have closed but still exist,
    // hence the isOpen() test.
    const QList<ui::SheetPresenter*> sheets = window->findChildren<ui::SheetPresenter*>();
    return std::any_of(sheets.cbegin(), sheets.cend(),
                       [](const ui::SheetPresenter* sheet) { return sheet->isOpen(); });
}

CalendarAccessDialog::CalendarAccessDialog(QList<CalendarEntityType> types, Answer answer,
                                           ui::LanguageSource& language)
    : types_(std::move(types)), answer_(std::move(answer))
{
    setObjectName(QStringLiteral("calendarAccessDialog"));
    ui::DecorationUnderlay::markAsDecorationSurface(this);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);

    // The two flags choose among three wordings. Without events the to-do wording is used, so
    // `types` must hold at least one kind.
    const bool events = types_.contains(CalendarEntityType::Event);
    const bool todos = types_.contains(CalendarEntityType::Reminder);
    title_ =
        new ui::TextLabel(ui::systemFont(17, ui::FontWeight::bold), VellomarkTheme::primaryText(), 0, this);
    title_->setAlignment(Qt::AlignHCenter);
    // The flags are captured by value, so the function does not depend on the constructor's locals
    // when it is called to produce the text.
    title_->setText(
        [events, todos](const AppCopy& copy) {
            if (events && todos) {
                return copy.pick("Read your calendar events and to-dos?", "允许读取日历事件和待办事项？");
            }
            return events ? copy.pick("Read your calendar events?", "允许读取日历事件？")
                          : copy.pick("Read your to-dos?", "允许读取待办事项？");
        },
        language);
    column->addWidget(title_);
    message_ = new ui::TextLabel(ui::systemFont(13), VellomarkTheme::secondaryText(), 0, this);
    message_->setAlignment(Qt::AlignHCenter);
    message_->setText(
        [events, todos](const AppCopy& copy) {
            if (events && todos) {
                return copy.pick("Vellomark adds today's events and the to-dos due today from your local "
                                 "calendars and task lists to Today. Nothing leaves this computer.",
                                 "Vellomark 会把本机日历中今天的日程和任务列表中今天到期的待办加入今日列表，"
                                 "数据不会离开这台电脑。");
            }
            return events
                       ? copy.pick("Vellomark adds today's events from your local calendars to Today. "
                                   "Nothing leaves this computer.",
                                   "Vellomark 会把本机日历中今天的日程加入今日列表，数据不会离开这台电脑。")
                       : copy.pick("Vellomark adds the to-dos due today from your local task lists to Today. "
                                   "Nothing leaves this computer.",
                                   "Vellomark "
                                   "会把本机任务列表中今天到期的待办加入今日列表，数据不会离开这台电脑。");
        },
        language);
    column->addWidget(message_);
    column->addSpacing(8);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* deny = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), this);
    deny->setLocalizedText([](const AppCopy& copy) { return copy.pick("Don't Allow", "不允许"); }, language);
    auto* allow = new VellomarkModalButton(VellomarkModalButtonKind::primary, QString(), this);
    allow->setLocalizedText([](const AppCopy& copy) { return copy.pick("Allow", "允许"); }, language);
    // Equal stretch splits the row evenly: 380 less 2 x 24 padding and 12 spacing leaves 320, so
    // 160 for each button if its minimum width allows.
    for (VellomarkModalButton* button : {deny, allow}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    // Both answers stand side by side at the same height.
    deny->setFixedHeight(allow->sizeHint().height());
    column->addLayout(row);
    deny_ = deny;
    allow_ = allow;
    connect(deny_, &QAbstractButton::clicked, this, [this] { respond(AccessAnswer::Refused); });
    connect(allow_, &QAbstractButton::clicked, this, [this] { respond(AccessAnswer::Allowed); });
}

CalendarAccessDialog::~CalendarAccessDialog()
{
    // Closed without an answer (the window went away): asked again at the next occasion.
    if (answer_) {
        // The callback is emptied before it runs, as in respond(), but here finished() is not
        // emitted and the sheet is left alone.
        std::exchange(answer_, nullptr)(AccessAnswer::Dismissed);
    }
}

QString CalendarAccessDialog::title() const
{
    return title_->text();
}

QString CalendarAccessDialog::message() const
{
    return message_->text();
}

void CalendarAccessDialog::respond(AccessAnswer given)
{
    // An answer was given already, for instance when the sheet reports its dismissal after a
    // button was clicked.
    if (!answer_) {
        return;
    }
    // Take the callback before closing the sheet. If dismiss() emits dismissed, the nested
    // respond(Dismissed) then finds answer_ empty and cannot replace an Allowed or Refused.
    const Answer answer = std::exchange(answer_, nullptr);
    if (sheet_ != nullptr) {
        sheet_->dismiss();
    }
    // The signal is emitted on this dialog, so it must still exist once dismiss() has returned.
    // Listeners hear the result before the callback does.
    emit finished(given);
    // Runs last and from a local copy, so nothing here touches a member after the callback.
    answer(given);
}

void CalendarAccessDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedCard(painter, QRectF(rect()), kCornerRadius, VellomarkModalTheme::surface(),
                         ui::withOpacity(VellomarkModalTheme::floatingHairline(), 0.24));
}

} // namespace vellomark
