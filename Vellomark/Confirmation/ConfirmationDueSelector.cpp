/*
 * Keeps a due flag and a date side by side and holds the label, the clear button and the popover
 * picker in step with them. Clearing, opening and picking change those two fields, call refresh
 * and then emit changed; setValue updates the same fields silently, so an owner can push a value
 * without hearing it back. The label stores no text but asks dueDisplayText for it. The popover
 * pointers are filled when it opens and reset when it reports that it closed.
 */
#include "Confirmation/ConfirmationDueSelector.h"

#include "Confirmation/Core/CandidateDueText.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/DueTimePickerPopover.h"
#include "UI/Fonts.h"
#include "UI/PopoverPresenter.h"
#include "UI/Shapes.h"
#include "UI/SymbolButton.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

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
    // Ignoring the size hint lets a long date shrink with the row instead of forcing it wider; the
    // stretch of 1 gives the label the spare width.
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
    ui::setAccessibleText(
        clear_, [](const AppCopy& copy) { return copy.pick("Clear Due Date", "清除截止时间"); }, {},
        language_);
    ui::setAccessibleText(
        pickerButton_, [](const AppCopy& copy) { return copy.pick("Choose Due Date", "选择截止时间"); }, {},
        language_);
    row->addWidget(pickerButton_);
    refresh();
}

// Closing in the destructor body means that the closed handler, if it runs at once, still finds
// the pointer members alive.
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
    // QDateTime compares instants, so the same moment given in UTC and in local time counts as
    // unchanged.
    if (hasDueAt == hasDueAt_ && dueAt == dueAt_) {
        return;
    }
    hasDueAt_ = hasDueAt;
    dueAt_ = dueAt;
    if (picker_ != nullptr && dueAt_.isValid()) {
        // QDateTimeEdit signals programmatic changes too, so without the blocker a value set by
        // the owner would look like one chosen by the user.
        const QSignalBlocker blocker(picker_);
        picker_->setDateTime(dueAt_.toLocalTime());
    }
    refresh();
}

QString ConfirmationDueSelector::dueDisplayText() const
{
    // The clock is read on each call, so a repaint after midnight can turn "Tomorrow" into
    // "Today".
    return candidateDueText(hasDueAt_, dueAt_, clock_.now(), language_.copy(), QLocale(),
                            CandidateDueTextForm::dateAndTime);
}

void ConfirmationDueSelector::refresh()
{
    label_->setColor(hasDueAt_ ? VellomarkTheme::primaryText() : VellomarkTheme::secondaryText());
    // A new text can need a different size, so the layout is told as well as the painting.
    label_->updateGeometry();
    label_->update();
    clear_->setEnabled(hasDueAt_);
}

// The date stays in dueAt_ and is sent along with the false flag, so receivers must look at the
// flag first.
void ConfirmationDueSelector::clearDueDate()
{
    if (!hasDueAt_) {
        return;
    }
    hasDueAt_ = false;
    refresh();
    emit changed(hasDueAt_, dueAt_);
}

// The picker works in local time while the field holds UTC: 09:00 picked at UTC+8 is stored as
// 01:00. The flag is set as well, so picking after a clear turns the due date on again.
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
        // Opening the picker sets a due date: the time already held while it is ahead, else
        // the next whole hour.
        hasDueAt_ = true;
        dueAt_ = DueTimePickerPopover::startingDueTime(dueAt_, clock_.now());
        refresh();
        // This goes out before the popover appears, so the date counts even if the user closes it
        // without picking anything.
        emit changed(hasDueAt_, dueAt_);
    }
    // Tested after the date is set, so a click while the popover is open can restore a cleared
    // date without opening a second popover.
    if (popover_ != nullptr) {
        return;
    }
    const DueTimePickerPopover shown = DueTimePickerPopover::show(
        pickerButton_, kPopoverWidth, dueAt_, language_, [this](const QDateTime& value) { pick(value); });
    popover_ = shown.popover;
    picker_ = shown.picker;
    confirm_ = shown.confirm;
    if (popover_ != nullptr) {
        connect(popover_, &ui::PopoverPresenter::closed, this, [this] {
            // A QPointer resets itself only when its object is destroyed; doing it on closed makes
            // isDuePopoverPresented false right away and allows the next opening.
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
