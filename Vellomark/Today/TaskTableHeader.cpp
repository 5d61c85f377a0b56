/*
 * Paints the task table's header band and describes its columns to a screen reader. Painting and
 * the accessible items both take their rectangles from TaskTableColumns and their words from
 * titles(), so what is seen and what is spoken stay in step. Neither keeps a copy: both work from
 * the current size and language each time they are asked.
 */
#include "Today/TaskTableHeader.h"

#include "Today/TaskTableColumns.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/Symbols.h"
#include "UI/VellomarkTheme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

// The square over the check column.
const QString kCheckSymbol = QStringLiteral("square");
constexpr qreal kCheckSymbolSize = 14;
constexpr ui::FontWeight kCheckSymbolWeight = ui::FontWeight::medium;

} // namespace

TaskTableHeader::TaskTableHeader(ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), language_(language)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The size and weight must be the ones paintEvent() passes to paintSymbol(), or a different
    // symbol is made ahead than the one drawn.
    ui::prepareSymbol(kCheckSymbol, kCheckSymbolSize, kCheckSymbolWeight);
    // A repaint is enough for a new language because paintEvent() reads the titles afresh.
    connect(&language_, &ui::LanguageSource::languageChanged, this, qOverload<>(&QWidget::update));
    // The column titles are headers for a screen reader. The square over the check column is
    // a picture with no action: a header too, never a control.
    ui::AccessibleTraits traits;
    traits.role = QAccessible::Row;
    // The check column and the four titles; this count must match the rectangles listed in the
    // function below.
    traits.itemCount = [] { return 5; };
    traits.item = [this](int column, int) {
        const AppCopy copy = language_.copy();
        const TaskTableColumns c = TaskTableColumns::of(QRectF(rect()));
        const QRectF rects[] = {c.check, c.task, c.priority, c.due, c.actions};
        ui::AccessibleItem item;
        item.role = QAccessible::ColumnHeader;
        // titles() leaves out the check column, so column 1 takes title 0, and so on. value()
        // gives an empty name for a column outside the range.
        item.name = column == 0 ? copy.pick("Done", "完成") : titles(copy).value(column - 1);
        // The clamp keeps the array index within 0 to 4 whatever column is asked for.
        item.rect = rects[std::clamp(column, 0, 4)].toAlignedRect();
        return item;
    };
    ui::setAccessibleTraits(this, std::move(traits));
}

QStringList TaskTableHeader::titles(const AppCopy& copy)
{
    return {copy.pick("Task", "任务"), copy.pick("Priority", "优先级"), copy.pick("Due", "截止时间"),
            copy.pick("Actions", "操作")};
}

void TaskTableHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), ui::blackAt(0.025));
    const TaskTableColumns c = TaskTableColumns::of(QRectF(rect()));
    ui::paintSymbol(painter, c.check, kCheckSymbol, kCheckSymbolSize, VellomarkTheme::secondaryText(),
                    kCheckSymbolWeight);
    const QFont font = ui::systemFont(13, ui::FontWeight::semibold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(VellomarkTheme::secondaryText());
    const QStringList names = titles(language_.copy());
    const QRectF columns[] = {c.task, c.priority, c.due};
    // Centres the line's full height in the band, then steps down by the ascent, because
    // drawText() takes a baseline and not a top edge.
    const qreal baseline = height() / 2.0 - metrics.height() / 2 + metrics.ascent();
    for (int i = 0; i < 3; ++i) {
        painter.drawText(QPointF(columns[i].left(), baseline),
                         metrics.elidedText(names[i], Qt::ElideRight, columns[i].width()));
    }
    // The actions title is centred like the buttons below it, so it is drawn apart from the three
    // left-aligned titles, and it is not elided.
    const QString actions = names[3];
    painter.drawText(QPointF(c.actions.center().x() - metrics.horizontalAdvance(actions) / 2, baseline),
                     actions);
}

} // namespace vellomark
