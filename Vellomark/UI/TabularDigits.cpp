#include "UI/TabularDigits.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vellomark::ui {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qreal digitCellWidth(const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    }
    return widest;
}

// Calls `run(text, isDigits)` for each stretch of digits and of other text, in order.
template <class Run> void forEachRun(const QString& text, Run run)
{
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = isAsciiDigit(text[start]);
        qsizetype end = start + 1;
        while (end < text.size() && isAsciiDigit(text[end]) == digits) {
            ++end;
        }
        run(QStringView(text).mid(start, end - start), digits);
        start = end;
    }
}

} // namespace

qreal tabularTextWidth(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal cell = digitCellWidth(metrics);
    qreal width = 0;
    forEachRun(text, [&](QStringView run, bool digits) {
        width += digits ? cell * static_cast<qreal>(run.size()) : metrics.horizontalAdvance(run.toString());
    });
    return width;
}

void drawTabularText(QPainter& painter, const QPointF& origin, const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal cell = digitCellWidth(metrics);
    painter.save();
    painter.setFont(font);
    qreal x = origin.x();
    forEachRun(text, [&](QStringView run, bool digits) {
        if (!digits) {
            const QString part = run.toString();
            painter.drawText(QPointF(x, origin.y()), part);
            x += metrics.horizontalAdvance(part);
            return;
        }
        for (const QChar digit : run) {
            const qreal advance = metrics.horizontalAdvance(digit);
            painter.drawText(QPointF(x + (cell - advance) / 2, origin.y()), QString(digit));
            x += cell;
        }
    });
    painter.restore();
}

TabularLabel::TabularLabel(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TabularLabel::setText(const QString& text)
{
    QObject::disconnect(languageConnection_);
    provider_ = nullptr;
    source_ = nullptr;
    if (text == text_) {
        return;
    }
    text_ = text;
    textChanged();
}

void TabularLabel::setText(TextProvider provider, LanguageSource& source)
{
    QObject::disconnect(languageConnection_);
    provider_ = std::move(provider);
    source_ = &source;
    languageConnection_ = connect(&source, &LanguageSource::languageChanged, this, [this] { textChanged(); });
    textChanged();
}

QString TabularLabel::text() const
{
    return provider_ ? provider_(source_->copy()) : text_;
}

void TabularLabel::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void TabularLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void TabularLabel::textChanged()
{
    setAccessibleName(text());
    updateGeometry();
    update();
}

QSize TabularLabel::sizeHint() const
{
    return {static_cast<int>(std::ceil(tabularTextWidth(text(), font()))),
            static_cast<int>(std::ceil(QFontMetricsF(font()).height()))};
}

QSize TabularLabel::minimumSizeHint() const
{
    return sizeHint();
}

void TabularLabel::paintEvent(QPaintEvent*)
{
    const QString shown = text();
    const QFontMetricsF metrics(font());
    const qreal width = tabularTextWidth(shown, font());
    qreal x = 0;
    if (alignment_ & Qt::AlignRight) {
        x = this->width() - width;
    } else if (alignment_ & Qt::AlignHCenter) {
        x = (this->width() - width) / 2;
    }
    qreal y = (height() - metrics.height()) / 2 + metrics.ascent();
    if (alignment_ & Qt::AlignBottom) {
        y = height() - metrics.descent();
    } else if (alignment_ & Qt::AlignTop) {
        y = metrics.ascent();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    drawTabularText(painter, QPointF(x, y), shown, font());
}

void TabularLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace vellomark::ui
