/*
 * Lets the user give a task a due time by a preset, by a popover or not at all, held as a flag and
 * a date. User choices pass through set, which stores the value, refreshes the buttons and then
 * emits changed, while setValue does the same without the signal. Which button looks selected is
 * worked out from the value, the clock and the time zone, not from the last click, so a value from
 * outside lights the right one.
 */
#include "Today/TaskEditorDueSelector.h"

#include "Today/Core/TaskEditorDueDates.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/Shapes.h"
#include "UI/SymbolButton.h"
#include "UI/Symbols.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellomark {

namespace {

constexpr int kButtonHeight = 44;
constexpr int kPresetWidth = 124;
constexpr int kChooseWidth = 164;
constexpr int kPopoverWidth = 280;
constexpr qreal kSymbolSize = 16;
constexpr qreal kSymbolSpacing = 6;
constexpr qreal kLabelInset = 8;

} // namespace

// A preset button: its symbol and title at 16 pt bold on a rounded box, in the accent while
// selected. A screen reader hears one radio button of the due group, checked while selected.
class TaskEditorDueSelector::DueButton : public QAbstractButton {
public:
    DueButton(ui::TextProvider title, QString symbol, int width, ui::LanguageSource& language,
              QWidget* parent)
        : QAbstractButton(parent), title_(std::move(title)), symbol_(std::move(symbol)), language_(language),
          boxWidth_(width)
    {
        setCursor(Qt::PointingHandCursor);
        ui::makeKeyboardButton(this, ui::RingShape::roundedRect(10));
        ui::AccessibleTraits traits;
        // The name and the checked state are given as functions, so a screen reader that asks gets
        // the current wording and selection without anything being copied here.
        traits.role = QAccessible::RadioButton;
        traits.name = [this] { return this->title(); };
        traits.checked = [this] { return selected_; };
        ui::setAccessibleTraits(this, std::move(traits));
        fitWidth();
        // The width is fixed from the title, so a language change has to fit it again before the
        // repaint.
        connect(&language_, &ui::LanguageSource::languageChanged, this, [this] {
            fitWidth();
            update();
        });
    }

    void setSelected(bool selected)
    {
        // The selector's refresh calls this on all three buttons after each change of value.
        // Without the comparison a screen reader would be notified about buttons whose state
        // stayed the same.
        if (selected_ != selected) {
            selected_ = selected;
            QAccessible::State changed;
            changed.checked = true;
            ui::notifyAccessibleState(this, changed);
        }
        update();
    }
    bool isSelected() const { return selected_; }
    QString title() const { return title_(language_.copy()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = VellomarkTheme::accent();
        ui::paintRoundedCard(
            painter, QRectF(rect()), 10, selected_ ? ui::withOpacity(accent, 0.08) : Qt::white,
            selected_ ? ui::withOpacity(accent, 0.28) : VellomarkModalTheme::controlStroke());
        const QColor tint = selected_ ? accent : VellomarkTheme::primaryText();
        const QString text = title();
        const QFont font = labelFont();
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
        // Centres symbol and title as one block: in a box 164 wide, a title of 100 makes a block
        // of 122 that starts at 21.
        const qreal left = (width() - (kSymbolSize + kSymbolSpacing + textWidth)) / 2;
        ui::paintSymbol(painter, QRectF(left, 0, kSymbolSize, height()), symbol_, kSymbolSize, tint,
                        ui::FontWeight::bold);
        painter.setFont(font);
        painter.setPen(tint);
        painter.drawText(QRectF(left + kSymbolSize + kSymbolSpacing, 0, textWidth + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    static QFont labelFont() { return ui::systemFont(16, ui::FontWeight::bold); }

    // The box keeps its designed width unless the title at its full size needs more: the
    // title is never set smaller than the other buttons'.
    void fitWidth()
    {
        // In a 124-point box a title of 60 needs 16 + 6 + 60 + 16 = 98 and the box stays at 124; a
        // title of 90 needs 128 and widens it. Rounding up keeps a fraction of a point from being
        // lost.
        const qreal label =
            kSymbolSize + kSymbolSpacing + QFontMetricsF(labelFont()).horizontalAdvance(title());
        setFixedSize(std::max(boxWidth_, static_cast<int>(std::ceil(label + 2 * kLabelInset))),
                     kButtonHeight);
    }

    ui::TextProvider title_;
    QString symbol_;
    ui::LanguageSource& language_;
    int boxWidth_;
    bool selected_ = false;
};

TaskEditorDueSelector::TaskEditorDueSelector(const Clock& clock, ui::LanguageSource& language,
                                             QWidget* parent)
    : QWidget(parent), clock_(clock), language_(language), dueAt_(clock.now())
{
    // The three choices are one group of radio buttons for a screen reader.
    ui::AccessibleTraits group;
    group.role = QAccessible::Grouping;
    group.name = [this] { return title(language_.copy()); };
    ui::setAccessibleTraits(this, std::move(group));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    today_ = new DueButton([](const AppCopy& copy) { return copy.pick("Today", "今日"); },
                           QStringLiteral("sun.max"), kPresetWidth, language_, this);
    tomorrow_ = new DueButton([](const AppCopy& copy) { return copy.pick("Tomorrow", "明天"); },
                              QStringLiteral("sun.horizon"), kPresetWidth, language_, this);
    choose_ =
        new DueButton([](const AppCopy& copy) { return copy.pick("Choose date and time", "选择日期和时间"); },
                      QStringLiteral("calendar"), kChooseWidth, language_, this);
    clear_ = new ui::SymbolButton(QStringLiteral("xmark"), 12, ui::FontWeight::bold,
                                  VellomarkTheme::secondaryText(), QSize(30, 30), this);
    clear_->setBackdrop(ui::SymbolButton::Backdrop::circle, ui::blackAt(0.045));
    clear_->setCursor(Qt::PointingHandCursor);
    ui::applyLanguage(
        clear_,
        [this](const AppCopy& copy) {
            clear_->setToolTip(copy.pick("No due date", "无截止时间"));
            clear_->setAccessibleName(copy.pick("No due date", "无截止时间"));
        },
        language_);
    for (QWidget* item : std::initializer_list<QWidget*>{today_, tomorrow_, choose_, clear_}) {
        row->addWidget(item, 0, Qt::AlignVCenter);
    }
    // Takes the spare width, so the buttons stay together at the leading edge.
    row->addStretch(1);

    // The clock is read at the click, so an editor left open past midnight uses the new day. The
    // day offsets 0 and 1 are the ones isTodaySelected and isTomorrowSelected test.
    connect(today_, &QAbstractButton::clicked, this,
            [this] { set(true, TaskEditorDueDates::defaultDueDate(clock_.now(), 0, 18, zone_)); });
    connect(tomorrow_, &QAbstractButton::clicked, this,
            [this] { set(true, TaskEditorDueDates::defaultDueDate(clock_.now(), 1, 9, zone_)); });
    connect(choose_, &QAbstractButton::clicked, this, &TaskEditorDueSelector::openPopover);
    // Clearing lowers only the flag and keeps the date, which openPopover later passes on when it
    // needs a starting time.
    connect(clear_, &QAbstractButton::clicked, this, [this] { set(false, dueAt_); });
    refresh();
}

// The popover's callback holds a pointer to this selector, so one still open is closed before the
// selector goes.
TaskEditorDueSelector::~TaskEditorDueSelector()
{
    if (popover_.popover != nullptr) {
        popover_.popover->close();
    }
}

QString TaskEditorDueSelector::title(const AppCopy& copy)
{
    return copy.pick("Due", "截止");
}

QAbstractButton* TaskEditorDueSelector::clearButton() const
{
    return clear_;
}

// DueButton is defined in this file alone, so the conversion to its base class has to be made
// here, where the compiler knows the type.
QAbstractButton* TaskEditorDueSelector::todayButton() const
{
    return today_;
}

QAbstractButton* TaskEditorDueSelector::tomorrowButton() const
{
    return tomorrow_;
}

QAbstractButton* TaskEditorDueSelector::chooseButton() const
{
    return choose_;
}

// The due time itself stays as it is and changed is not emitted, but another zone can move it to a
// different day, so the selection is worked out again.
void TaskEditorDueSelector::setTimeZone(const QTimeZone& zone)
{
    zone_ = zone;
    refresh();
}

// For a value that comes from the owner: as nothing is emitted, setting it cannot come back to the
// owner as a user's choice.
void TaskEditorDueSelector::setValue(bool hasDueAt, const QDateTime& dueAt)
{
    hasDueAt_ = hasDueAt;
    dueAt_ = dueAt;
    refresh();
}

// For a choice made by the user. The signal comes last, so a receiver that asks the selector
// already finds the new value and selection.
void TaskEditorDueSelector::set(bool hasDueAt, const QDateTime& dueAt)
{
    setValue(hasDueAt, dueAt);
    emit changed(hasDueAt_, dueAt_);
}

// The flag is tested first because a date is held even when there is no due time.
bool TaskEditorDueSelector::isTodaySelected() const
{
    return hasDueAt_ && TaskEditorDueDates::fallsOnDay(dueAt_, clock_.now(), 0, zone_);
}

bool TaskEditorDueSelector::isTomorrowSelected() const
{
    return hasDueAt_ && TaskEditorDueDates::fallsOnDay(dueAt_, clock_.now(), 1, zone_);
}

bool TaskEditorDueSelector::isChooseSelected() const
{
    return TaskEditorDueDates::chooseTimeIsSelected(hasDueAt_, dueAt_, clock_.now(), zone_);
}

void TaskEditorDueSelector::refresh()
{
    today_->setSelected(isTodaySelected());
    tomorrow_->setSelected(isTomorrowSelected());
    choose_->setSelected(isChooseSelected());
    // A hidden button takes no room in the row, and the trailing stretch absorbs the difference.
    clear_->setVisible(hasDueAt_);
}

void TaskEditorDueSelector::openPopover()
{
    // Choosing sets the due time at once: the time already held, or, for an item that had
    // none, a time still ahead.
    set(true, hasDueAt_ ? dueAt_ : DueTimePickerPopover::startingDueTime(dueAt_, clock_.now(), zone_));
    // Another click while the popover is open still sets the value above, but does not open a
    // second one.
    if (popover_.popover != nullptr) {
        return;
    }
    // Shown only after the value is set, so the picker starts from the time just stored. Each time
    // it reports goes through set in UTC, so the buttons and the owner follow while it is open.
    popover_ = DueTimePickerPopover::show(choose_, kPopoverWidth, dueAt_, language_,
                                          [this](const QDateTime& value) { set(true, value.toUTC()); });
}

} // namespace vellomark
