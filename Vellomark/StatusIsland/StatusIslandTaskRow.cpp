/*
 * Draws one task as a row of fixed height and passes clicks on its two buttons to the callbacks
 * given at construction. The row keeps its own task and moment, so its overdue state does not
 * change as time passes; a later moment needs a new row. resizeEvent() places the buttons, and
 * paintEvent() measures the dot and the text from their positions, so the buttons must be placed
 * before the row is painted.
 */
#include "StatusIsland/StatusIslandTaskRow.h"

#include "Core/InterfaceLocale.h"

#include "Core/OutsideText.h"
#include "StatusIsland/StatusIslandStyle.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"
#include "UI/SymbolButton.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace vellomark {
namespace {

constexpr double kDueSoonWindow = 7200;
constexpr int kPadding = 18;
constexpr int kSpacing = 12;

// The square that completes the task: a rounded outline, red while the task is overdue.
class CompleteButton final : public QAbstractButton {
public:
    CompleteButton(bool overdue, QWidget* parent) : QAbstractButton(parent), overdue_(overdue)
    {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(overdue_ ? ui::withOpacity(StatusIslandStyle::alertRed(), 0.72) : ui::whiteAt(0.32), 1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on the path, so half its 1.5 width is taken off each side: the
        // path runs from 0.75 to 21.25 and the outline stays within the 22 pixel square.
        painter.drawPath(ui::continuousRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4));
    }

private:
    // Fixed at construction, which suits a row whose moment never changes either.
    bool overdue_;
};

} // namespace

StatusIslandTaskRow::StatusIslandTaskRow(TodoTask task, QDateTime now, std::function<void()> onComplete,
                                         std::function<void()> onSnooze, ui::LanguageSource& language,
                                         QWidget* parent)
    : QWidget(parent), task_(std::move(task)), now_(std::move(now)), language_(language)
{
    setFixedHeight(kHeight);
    complete_ = new CompleteButton(isOverdue(), this);
    snooze_ = new ui::SymbolButton(QStringLiteral("clock"), 12, ui::FontWeight::semibold, ui::whiteAt(0.42),
                                   QSize(24, 24), this);
    snooze_->setFocusPolicy(Qt::NoFocus);
    snooze_->setCursor(Qt::PointingHandCursor);
    connect(complete_, &QAbstractButton::clicked, this, [onComplete = std::move(onComplete)] {
        // Calling an empty std::function throws, so a row made without a callback ignores the
        // click.
        if (onComplete) {
            onComplete();
        }
    });
    connect(snooze_, &QAbstractButton::clicked, this, [onSnooze = std::move(onSnooze)] {
        if (onSnooze) {
            onSnooze();
        }
    });
    // Comes after both buttons are made, because the callback sets their tooltips.
    ui::applyLanguage(
        this, [this](const AppCopy&) { applyLanguage(); }, language_);
}

QAbstractButton* StatusIslandTaskRow::snoozeButton() const
{
    // Defined here because the header only forward-declares SymbolButton, and converting it to
    // QAbstractButton needs the full type.
    return snooze_;
}

void StatusIslandTaskRow::applyLanguage()
{
    const AppCopy copy = language_.copy();
    ui::setPlainToolTip(complete_, copy.pick("Done", "已完成"));
    ui::setPlainToolTip(snooze_, copy.pick("Snooze", "稍后提醒"));
    // The overdue word and the time are put into the current language while painting, so a repaint
    // is enough to change them.
    update();
}

bool StatusIslandTaskRow::isOverdue() const
{
    return task_.deadlineState(now_, kDueSoonWindow) == TodoTaskDeadlineState::Overdue;
}

QString StatusIslandTaskRow::dueTime() const
{
    if (!task_.dueAt) {
        return {};
    }
    return timeOfDayText(*task_.dueAt, language_.copy().language);
}

QString StatusIslandTaskRow::dueLine() const
{
    if (!task_.dueAt) {
        return {};
    }
    const QString time = dueTime();
    // paintEvent() puts the same words together itself, so a change of wording has to be made in
    // both places.
    return isOverdue() ? language_.copy().pick("Overdue", "已逾期") + QLatin1Char(' ') + time : time;
}

QColor StatusIslandTaskRow::dotColor() const
{
    // Overdue goes before priority: a low-priority task that is overdue gets a red dot, not a
    // green one.
    if (isOverdue()) {
        return StatusIslandStyle::alertRed();
    }
    switch (task_.priority) {
    case TodoTaskPriority::High:
        return StatusIslandStyle::alertRed();
    case TodoTaskPriority::Medium:
        return StatusIslandStyle::mediumAmber();
    case TodoTaskPriority::Low:
        return StatusIslandStyle::lowGreen();
    }
    // Reached only if priority holds none of the listed values; the dot is then drawn as for
    // medium.
    return StatusIslandStyle::mediumAmber();
}

void StatusIslandTaskRow::resizeEvent(QResizeEvent*)
{
    complete_->move(kPadding, (kHeight - complete_->height()) / 2);
    snooze_->move(width() - kPadding - snooze_->width(), (kHeight - snooze_->height()) / 2);
}

void StatusIslandTaskRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool overdue = isOverdue();

    // The row is laid out from the right here: with the snooze button at x 318, the dot starts at
    // 318 - 12 - 7 = 299.
    const QRectF dot(snooze_->x() - kSpacing - 7, (kHeight - 7) / 2.0, 7, 7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    painter.drawEllipse(dot);

    // QRect::right() is the last pixel inside, one short of the edge: for a button at 18 that is
    // 22 wide it gives 39, so the text starts at 39 + 1 + 12 = 52.
    const double textLeft = complete_->geometry().right() + 1 + kSpacing;
    // A very narrow row would give a negative width, so it stops at zero.
    const double textWidth = std::max(0.0, dot.left() - kSpacing - textLeft);
    const QFont titleFont = ui::systemFont(15, ui::FontWeight::semibold);
    const QFont dueFont = ui::systemFont(11, ui::FontWeight::medium);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF dueMetrics(dueFont);
    const bool hasDue = task_.dueAt.has_value();
    // Title and due line are centred as one block, with a gap of 2 between them; without a due
    // date the title alone is centred.
    const double columnHeight = titleMetrics.height() + (hasDue ? 2 + dueMetrics.height() : 0);
    double y = (kHeight - columnHeight) / 2;

    painter.setFont(titleFont);
    painter.setPen(overdue ? StatusIslandStyle::overdueRed() : ui::whiteAt(0.82));
    // The title is shortened before it is isolated, so eliding cannot cut off what the isolation
    // adds.
    painter.drawText(
        QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        isolatedText(titleMetrics.elidedText(ui::singleLineText(task_.title), Qt::ElideRight, textWidth)));
    if (!hasDue) {
        return;
    }
    y += titleMetrics.height() + 2;
    const QColor dueColor = overdue ? StatusIslandStyle::overdueRed() : ui::whiteAt(0.36);
    double x = textLeft;
    QString text = dueTime();
    if (overdue) {
        ui::paintSymbol(painter, QRectF(x, y + (dueMetrics.height() - 9) / 2, 9, 9),
                        QStringLiteral("exclamationmark.triangle.fill"), 9, dueColor, ui::FontWeight::bold);
        x += 9 + 4;
        text = language_.copy().pick("Overdue", "已逾期") + QLatin1Char(' ') + text;
    }
    painter.setFont(dueFont);
    painter.setPen(dueColor);
    // The right limit stays at textLeft + textWidth, so the symbol and its gap take 13 from the
    // text's room instead of pushing it into the dot.
    painter.drawText(QRectF(x, y, std::max(0.0, textLeft + textWidth - x), dueMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace vellomark
