#include "Confirmation/ConfirmationDueSelector.h"

#include "Confirmation/CandidateDueText.h"
#include "Confirmation/VellomarkModalButtonStyles.h"
#include "Confirmation/VellomarkModalTheme.h"
#include "Confirmation/VellomarkTheme.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/Fonts.h"
#include "UI/PopoverPresenter.h"
#include "UI/Shapes.h"
#include "UI/SymbolButton.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr int kHeight = 42;
constexpr int kPopoverWidth = 260;
constexpr int kPopoverPadding = 16;

// The popover's confirm button: a small bordered button in the accent.
VellomarkModalButtonLook prominentLook(const VellomarkModalButtonState& state)
{
    VellomarkModalButtonLook look;
    look.labelColor = Qt::white;
    look.fill = ui::withOpacity(VellomarkTheme::accent(), state.pressed ? 0.86 : 1.0);
    look.outline = Qt::transparent;
    look.shadowColor = Qt::transparent;
    return look;
}

const VellomarkModalButtonStyle kProminentStyle{{13, ui::FontWeight::semibold, 12, 28, 7, 0, 0},
                                                &prominentLook};

QString pickerStyleSheet()
{
    const QColor text = VellomarkTheme::primaryText();
    const QColor stroke = VellomarkModalTheme::controlStroke();
    return QStringLiteral(
               "QDateTimeEdit { background: white; color: %1; border: 1px solid rgba(%2, %3, %4, %5);"
               " border-radius: 6px; padding: 4px 6px; }"
               "QDateTimeEdit::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
               " width: 18px; border: none; }"
               "QDateTimeEdit::down-arrow { image: url(:/vellomark/symbols/chevron.down.svg);"
               " width: 10px; height: 10px; }")
        .arg(text.name())
        .arg(stroke.red())
        .arg(stroke.green())
        .arg(stroke.blue())
        .arg(stroke.alpha());
}

} // namespace

ConfirmationDueSelector::ConfirmationDueSelector(const Clock& clock, ui::LanguageSource& language,
                                                 QWidget* parent)
    : QWidget(parent), clock_(clock), language_(language)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);

    row->addWidget(new ui::SymbolView(QStringLiteral("calendar"), 14, VellomarkTheme::secondaryText(),
                                      ui::FontWeight::bold, QSize(16, 16), this));
    label_ =
        new ui::TextLabel(ui::systemFont(14, ui::FontWeight::bold), VellomarkTheme::secondaryText(), 1, this);
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label_->setText([this](const AppCopy&) { return dueDisplayText(); }, language_);
    row->addWidget(label_, 1);
    row->addSpacing(10);

    clear_ = new ui::SymbolButton(QStringLiteral("xmark"), 11, ui::FontWeight::bold,
                                  VellomarkTheme::secondaryText(), QSize(28, 28), this);
    clear_->setBackdrop(ui::SymbolButton::Backdrop::circle, ui::blackAt(0.045));
    connect(clear_, &QAbstractButton::clicked, this, &ConfirmationDueSelector::clearDueDate);
    row->addWidget(clear_);

    pickerButton_ = new ui::SymbolButton(QStringLiteral("calendar"), 15, ui::FontWeight::bold,
                                         VellomarkTheme::secondaryText(), QSize(32, 32), this);
    pickerButton_->setBackdrop(ui::SymbolButton::Backdrop::roundedSquare, ui::blackAt(0.035), 7);
    connect(pickerButton_, &QAbstractButton::clicked, this, &ConfirmationDueSelector::openPopover);
    row->addWidget(pickerButton_);
    refresh();
}

ConfirmationDueSelector::~ConfirmationDueSelector()
{
    if (popover_ != nullptr) {
        popover_->close();
    }
}

QAbstractButton* ConfirmationDueSelector::clearButton() const
{
    return clear_;
}

QAbstractButton* ConfirmationDueSelector::pickerButton() const
{
    return pickerButton_;
}

void ConfirmationDueSelector::setValue(bool hasDueAt, const QDateTime& dueAt)
{
    if (hasDueAt == hasDueAt_ && dueAt == dueAt_) {
        return;
    }
    hasDueAt_ = hasDueAt;
    dueAt_ = dueAt;
    if (picker_ != nullptr && dueAt_.isValid()) {
        const QSignalBlocker blocker(picker_);
        picker_->setDateTime(dueAt_.toLocalTime());
    }
    refresh();
}

QString ConfirmationDueSelector::dueDisplayText() const
{
    return candidateDueText(hasDueAt_, dueAt_, clock_.now(), language_.copy(), QLocale(),
                            CandidateDueTextForm::dateAndTime);
}

void ConfirmationDueSelector::refresh()
{
    label_->setColor(hasDueAt_ ? VellomarkTheme::primaryText() : VellomarkTheme::secondaryText());
    label_->updateGeometry();
    label_->update();
    clear_->setEnabled(hasDueAt_);
}

void ConfirmationDueSelector::clearDueDate()
{
    if (!hasDueAt_) {
        return;
    }
    hasDueAt_ = false;
    refresh();
    emit changed(hasDueAt_, dueAt_);
}

void ConfirmationDueSelector::pick(const QDateTime& local)
{
    hasDueAt_ = true;
    dueAt_ = local.toUTC();
    refresh();
    emit changed(hasDueAt_, dueAt_);
}

void ConfirmationDueSelector::openPopover()
{
    if (!hasDueAt_) {
        // Opening the picker sets the due date to the time already held.
        hasDueAt_ = true;
        refresh();
        emit changed(hasDueAt_, dueAt_);
    }
    if (popover_ != nullptr) {
        return;
    }
    auto* content = new QWidget();
    content->setFixedWidth(kPopoverWidth - 2 * kPopoverPadding);
    // The confirm button's background is drawn on the popover's content, not under the bubble.
    ui::DecorationUnderlay::markAsDecorationSurface(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* title = new ui::TextLabel(ui::systemFont(14, ui::FontWeight::bold), VellomarkTheme::primaryText(),
                                    1, content);
    title->setText([](const AppCopy& copy) { return copy.pick("Choose date and time", "选择日期和时间"); },
                   language_);
    column->addWidget(title);

    auto* picker = new QDateTimeEdit(content);
    picker->setCalendarPopup(true);
    picker->setTimeSpec(Qt::LocalTime);
    const QLocale locale;
    picker->setLocale(locale);
    picker->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                             locale.timeFormat(QLocale::ShortFormat));
    picker->setFont(ui::systemFont(13, ui::FontWeight::medium));
    picker->setStyleSheet(pickerStyleSheet());
    if (dueAt_.isValid()) {
        picker->setDateTime(dueAt_.toLocalTime());
    }
    connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) { pick(value); });
    column->addWidget(picker);
    picker_ = picker;

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    auto* confirm = new VellomarkModalButton(kProminentStyle, QString(), content);
    confirm->setLocalizedText([](const AppCopy& copy) { return copy.pick("Confirm", "确认"); }, language_);
    connect(confirm, &QAbstractButton::clicked, this, &ConfirmationDueSelector::dismissPopover);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    confirm_ = confirm;

    ui::PopoverOptions options;
    options.padding = kPopoverPadding;
    popover_ = ui::PopoverPresenter::show(pickerButton_, content, options);
    if (popover_ != nullptr) {
        connect(popover_, &ui::PopoverPresenter::closed, this, [this] {
            popover_ = nullptr;
            picker_ = nullptr;
            confirm_ = nullptr;
        });
    }
}

void ConfirmationDueSelector::dismissPopover()
{
    if (popover_ != nullptr) {
        popover_->close();
    }
}

void ConfirmationDueSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedCard(painter, QRectF(rect()), 8, Qt::white, VellomarkModalTheme::controlStroke());
}

} // namespace vellomark
