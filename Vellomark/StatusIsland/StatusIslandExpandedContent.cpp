/*
 * Lays out and paints the list part of the expanded island. setTasks() decides whether the shown
 * rows are out of date and, if so, replaces them; layoutChildren() then places the rows and both
 * buttons, and paintEvent() draws what is not a child widget: the heading, the two separator lines
 * and the empty message. Both take their vertical positions from titleRowHeight(), so a change
 * there moves widgets and painting together. Clicks travel back out through the callbacks in
 * actions_.
 */
#include "StatusIsland/StatusIslandExpandedContent.h"

#include "StatusIsland/StatusIslandStyle.h"
#include "StatusIsland/StatusIslandTaskRow.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellomark {
namespace {

constexpr int kSidePadding = 18;
constexpr int kTitleRowBottomPadding = 12;
constexpr int kRowsMinimumHeight = 172;
constexpr int kEmptyBandHeight = 118;
constexpr int kOpenTodayPadding = 12;
constexpr double kLabelSize = 13;

QFont labelFont()
{
    return ui::systemFont(kLabelSize, ui::FontWeight::semibold);
}

// Rounded up to a whole number, so that the integer geometry in layoutChildren() loses nothing and
// the separator painted at this height meets the first row exactly.
double titleRowHeight()
{
    return std::ceil(QFontMetricsF(labelFont()).height()) + kTitleRowBottomPadding;
}

// A borderless button labelled with a text and a symbol (before or after it), drawn in one
// colour and centred or right-aligned in its frame.
class LabelButton final : public QAbstractButton {
public:
    enum class SymbolSide { leading, trailing };

    LabelButton(QString symbol, SymbolSide side, QColor color, double spacing, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)), side_(side), color_(std::move(color)),
          spacing_(spacing)
    {
        setCursor(Qt::PointingHandCursor);
        // A click on the button leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }

    // The symbol counts as a square of kLabelSize: a text 80 wide with a spacing of 6 gives 80 + 6
    // + 13 = 99. It depends on the current text, so layout has to run again after setText().
    double labelWidth() const
    {
        return QFontMetricsF(labelFont()).horizontalAdvance(text()) + spacing_ + kLabelSize;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = labelFont();
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
        const double total = labelWidth();
        // Text, gap and symbol are centred as one group. In a button 119 wide with a label of 99,
        // the group starts at 10; a leading symbol fills 10 to 23 and the text starts at 29.
        double x = (width() - total) / 2;
        QColor color = color_;
        if (isDown()) {
            color = ui::withOpacity(color, 0.7);
        }
        const QRectF symbolFrame =
            side_ == SymbolSide::leading
                ? QRectF(x, (height() - kLabelSize) / 2, kLabelSize, kLabelSize)
                : QRectF(x + textWidth + spacing_, (height() - kLabelSize) / 2, kLabelSize, kLabelSize);
        const double textX = side_ == SymbolSide::leading ? x + kLabelSize + spacing_ : x;
        ui::paintSymbol(painter, symbolFrame, symbol_, kLabelSize - 1, color, ui::FontWeight::semibold);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(textX, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString symbol_;
    SymbolSide side_;
    QColor color_;
    double spacing_;
};

} // namespace

StatusIslandExpandedContent::StatusIslandExpandedContent(StatusIslandActions actions,
                                                         ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), language_(language)
{
    capture_ = new LabelButton(QStringLiteral("plus"), LabelButton::SymbolSide::leading,
                               StatusIslandStyle::captureBlue(), 6, this);
    openToday_ = new LabelButton(QStringLiteral("arrow.right"), LabelButton::SymbolSide::trailing,
                                 ui::whiteAt(0.42), 6, this);
    // Either callback may be left unset; calling an empty std::function would throw, hence the
    // test before each call.
    connect(capture_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onStartCapture) {
            actions_.onStartCapture();
        }
    });
    connect(openToday_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onOpenToday) {
            actions_.onOpenToday();
        }
    });
    ui::applyLanguage(
        this,
        [this](const AppCopy& copy) {
            // The texts are set before layoutChildren() because the capture button's width is
            // measured from its text. The heading and the empty message are painted by this
            // widget, so they need the update() as well.
            capture_->setText(copy.pick("Frame Capture", "框选捕获"));
            openToday_->setText(copy.pick("View All", "查看全部"));
            layoutChildren();
            update();
        },
        language_);
}

void StatusIslandExpandedContent::setTasks(const TodoTaskSelection& orderedActiveTasks, const QDateTime& now)
{
    // Tasks beyond kMaximumRows are cut off before the comparison below, so a change further down
    // the list does not rebuild the rows.
    const TodoTaskList shown = orderedActiveTasks.mid(0, kMaximumRows).toList();
    QList<bool> overdue;
    for (const TodoTask& task : shown) {
        overdue.append(task.deadlineState(now) == TodoTaskDeadlineState::Overdue);
    }
    // The clock's ticks change nothing here unless a task turned overdue.
    if (shownTasks_ && *shownTasks_ == shown && shownOverdue_ == overdue) {
        return;
    }
    // Until the first call shownTasks_ holds no value, which differs from an empty list, so even a
    // first empty selection is laid out and painted.
    shownTasks_ = shown;
    shownOverdue_ = overdue;
    qDeleteAll(rows_);
    rows_.clear();
    for (const TodoTask& task : shown) {
        // The callbacks keep their own copy of the id, because `task` refers to a local list that
        // is gone when they run.
        const QUuid id = task.id;
        auto* row = new StatusIslandTaskRow(
            task, now,
            [this, id] {
                if (actions_.onComplete) {
                    actions_.onComplete(id);
                }
            },
            [this, id] {
                if (actions_.onSnooze) {
                    actions_.onSnooze(id);
                }
            },
            language_, this);
        // A child created after its parent is on the screen stays hidden until it is shown
        // explicitly.
        row->show();
        rows_.append(row);
    }
    layoutChildren();
    update();
}

void StatusIslandExpandedContent::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

// Stacks everything from the top, leaving one unit for each separator line. With a label height of
// 16 the title row is 28 and the rows start at 29; without rows the minimum height puts rowsBottom
// at 29 + 172 = 201, so the lower button starts at 202 and is 16 + 24 = 40 high.
void StatusIslandExpandedContent::layoutChildren()
{
    // The cast holds because the constructor, the one place that sets capture_, creates a
    // LabelButton.
    auto* capture = static_cast<LabelButton*>(capture_);
    const int titleHeight = static_cast<int>(titleRowHeight());
    const int labelHeight = titleHeight - kTitleRowBottomPadding;
    const int captureWidth = static_cast<int>(std::ceil(capture->labelWidth())) + 2;
    capture_->setGeometry(width() - kSidePadding - captureWidth, 0, captureWidth, labelHeight);

    int y = titleHeight + 1;
    for (StatusIslandTaskRow* row : rows_) {
        row->setGeometry(0, y, width(), StatusIslandTaskRow::kHeight);
        y += StatusIslandTaskRow::kHeight;
    }
    const int rowsBottom = std::max(titleHeight + 1 + kRowsMinimumHeight, y);
    openToday_->setGeometry(0, rowsBottom + 1, width(), labelHeight + 2 * kOpenTodayPadding);
}

void StatusIslandExpandedContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppCopy copy = language_.copy();
    const double titleHeight = titleRowHeight();

    painter.setFont(labelFont());
    painter.setPen(ui::whiteAt(0.58));
    painter.drawText(QRectF(kSidePadding, 0, width() / 2.0, titleHeight - kTitleRowBottomPadding),
                     Qt::AlignLeft | Qt::AlignVCenter, copy.pick("Today Todo", "今日待办"));

    painter.fillRect(QRectF(0, titleHeight, width(), 1), ui::whiteAt(0.08));
    if (rows_.isEmpty()) {
        painter.setFont(ui::systemFont(15, ui::FontWeight::medium));
        painter.setPen(ui::whiteAt(0.5));
        painter.drawText(QRectF(0, titleHeight + 1, width(), kEmptyBandHeight), Qt::AlignCenter,
                         copy.pick("Clear", "清空"));
    }
    // Takes its position from the button, so the line fills the gap above it however many rows
    // there are.
    painter.fillRect(QRectF(0, openToday_->y() - 1, width(), 1), ui::whiteAt(0.08));
    // The painter is closed before the signal, so that a slot does not run while this widget is
    // still being painted on.
    painter.end();
    emit painted();
}

} // namespace vellomark
