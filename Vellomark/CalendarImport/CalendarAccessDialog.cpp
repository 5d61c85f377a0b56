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

namespace vellomark {

namespace {

constexpr int kWidth = 380;
constexpr int kPadding = 24;
constexpr qreal kCornerRadius = 18;

} // namespace

CalendarAccessDialog* CalendarAccessDialog::present(QWidget* asker, CalendarEntityType type, Answer answer,
                                                    ui::LanguageSource& language)
{
    if (asker == nullptr || asker->window() == nullptr) {
        if (answer) {
            answer(false);
        }
        return nullptr;
    }
    auto* dialog = new CalendarAccessDialog(type, std::move(answer), language);
    dialog->sheet_ = ui::SheetPresenter::present(asker->window(), dialog);
    // Escape closes the sheet: a refusal.
    connect(dialog->sheet_, &ui::SheetPresenter::dismissed, dialog, [dialog] { dialog->respond(false); });
    return dialog;
}

CalendarAccessDialog::CalendarAccessDialog(CalendarEntityType type, Answer answer,
                                           ui::LanguageSource& language)
    : type_(type), answer_(std::move(answer))
{
    setObjectName(QStringLiteral("calendarAccessDialog"));
    ui::DecorationUnderlay::markAsDecorationSurface(this);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);

    const bool events = type == CalendarEntityType::Event;
    title_ =
        new ui::TextLabel(ui::systemFont(17, ui::FontWeight::bold), VellomarkTheme::primaryText(), 0, this);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setText(
        [events](const AppCopy& copy) {
            return events ? copy.pick("Read your calendar events?", "允许读取日历事件？")
                          : copy.pick("Read your to-dos?", "允许读取待办事项？");
        },
        language);
    column->addWidget(title_);
    message_ = new ui::TextLabel(ui::systemFont(13), VellomarkTheme::secondaryText(), 0, this);
    message_->setAlignment(Qt::AlignHCenter);
    message_->setText(
        [events](const AppCopy& copy) {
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
    for (VellomarkModalButton* button : {deny, allow}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    // Both answers stand side by side at the same height.
    deny->setFixedHeight(allow->sizeHint().height());
    column->addLayout(row);
    deny_ = deny;
    allow_ = allow;
    connect(deny_, &QAbstractButton::clicked, this, [this] { respond(false); });
    connect(allow_, &QAbstractButton::clicked, this, [this] { respond(true); });
}

CalendarAccessDialog::~CalendarAccessDialog()
{
    // Closed without an answer (Escape, or the window went away): that is a refusal.
    if (answer_) {
        std::exchange(answer_, nullptr)(false);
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

void CalendarAccessDialog::respond(bool allowed)
{
    if (!answer_) {
        return;
    }
    const Answer answer = std::exchange(answer_, nullptr);
    if (sheet_ != nullptr) {
        sheet_->dismiss();
    }
    emit finished(allowed);
    answer(allowed);
}

void CalendarAccessDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedCard(painter, QRectF(rect()), kCornerRadius, VellomarkModalTheme::surface(),
                         ui::withOpacity(VellomarkModalTheme::floatingHairline(), 0.24));
}

} // namespace vellomark
