#include "UI/TextLabel.h"

#include "UI/Accessibility.h"
#include "UI/PlainText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vellomark::ui {

namespace {

constexpr qreal kUnbounded = 1.0e6;

QString forLayout(QString text)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

QString oneLine(QString text)
{
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

TextLabel::TextLabel(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A screen reader reads the whole text, cut or not; the tool tip that repeats it is no
    // description of its own.
    AccessibleTraits traits;
    traits.role = QAccessible::StaticText;
    traits.name = [this] { return !accessibleName().isEmpty() ? accessibleName() : oneLine(text()); };
    traits.description = [this] { return accessibleDescription(); };
    setAccessibleTraits(this, std::move(traits));
}

TextLabel::TextLabel(const QFont& font, const QColor& color, int maxLines, QWidget* parent)
    : TextLabel(parent)
{
    setFont(font);
    color_ = color;
    maxLines_ = std::max(0, maxLines);
}

void TextLabel::setText(const QString& text)
{
    QObject::disconnect(languageConnection_);
    provider_ = nullptr;
    source_ = nullptr;
    text_ = text;
    textChanged();
}

void TextLabel::setText(TextProvider provider, LanguageSource& source)
{
    QObject::disconnect(languageConnection_);
    provider_ = std::move(provider);
    source_ = &source;
    languageConnection_ = connect(&source, &LanguageSource::languageChanged, this, [this] { textChanged(); });
    textChanged();
}

QString TextLabel::text() const
{
    if (provider_) {
        return provider_(source_ != nullptr ? source_->copy() : LanguageSource::shared().copy());
    }
    return text_;
}

void TextLabel::textChanged()
{
    if (accessibleName().isEmpty()) {
        ui::notifyAccessibleName(this);
    }
    if (fullTextToolTip_) {
        setToolTip(plainToolTip(text()));
    }
    updateGeometry();
    update();
}

void TextLabel::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void TextLabel::setMaxLines(int maxLines)
{
    maxLines_ = std::max(0, maxLines);
    updateGeometry();
    update();
}

void TextLabel::setAlignment(Qt::Alignment horizontal)
{
    alignment_ = horizontal & Qt::AlignHorizontal_Mask;
    update();
}

void TextLabel::setShowsFullTextToolTip(bool shows)
{
    fullTextToolTip_ = shows;
    setToolTip(shows ? plainToolTip(text()) : QString());
}

TextLabel::Layout TextLabel::layoutFor(qreal width) const
{
    const QString full = text();
    const QFont currentFont = font();
    const QString key = QString::number(width) + QLatin1Char('|') + QString::number(maxLines_) +
                        QLatin1Char('|') + currentFont.key() + QLatin1Char('|') + full;
    if (key == cacheKey_) {
        return cachedLayout_;
    }
    Layout result = layoutUncached(full, currentFont, width);
    cacheKey_ = key;
    cachedLayout_ = result;
    return result;
}

TextLabel::Layout TextLabel::layoutUncached(const QString& full, const QFont& currentFont, qreal width) const
{
    Layout result;
    const QFontMetricsF metrics(currentFont);
    if (full.isEmpty()) {
        return result;
    }
    const qreal lineWidth = std::max<qreal>(width, 1.0);
    QTextLayout layout(forLayout(full), currentFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    int count = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(lineWidth);
        ++count;
        if (maxLines_ > 0 && count > maxLines_) {
            result.truncated = true;
            break;
        }
        Line entry;
        entry.text = layout.text().mid(line.textStart(), line.textLength());
        entry.y = y;
        entry.ascent = line.ascent();
        entry.height = line.height();
        entry.width = line.naturalTextWidth();
        result.lines.push_back(entry);
        y += line.height();
    }
    layout.endLayout();
    if (result.truncated && !result.lines.empty()) {
        // The last shown line carries the rest of the text, cut with an ellipsis.
        Line& last = result.lines.back();
        int start = 0;
        for (std::size_t i = 0; i + 1 < result.lines.size(); ++i) {
            start += static_cast<int>(result.lines[i].text.size());
        }
        const QString rest = oneLine(layout.text().mid(start)).trimmed();
        const QString ellipsis(QChar(0x2026));
        last.text = metrics.elidedText(rest, Qt::ElideRight, lineWidth);
        if (!last.text.endsWith(ellipsis)) {
            // The rest fits on the line once its breaks are gone, but lines were cut: mark the cut.
            last.text = metrics.elidedText(rest + ellipsis, Qt::ElideRight, lineWidth);
        }
        last.width = metrics.horizontalAdvance(last.text);
    }
    for (const Line& line : result.lines) {
        result.width = std::max(result.width, line.width);
    }
    result.height = y;
    return result;
}

int TextLabel::visibleLineCount(std::optional<int> width) const
{
    return static_cast<int>(layoutFor(width.value_or(this->width())).lines.size());
}

bool TextLabel::isTruncated(std::optional<int> width) const
{
    return layoutFor(width.value_or(this->width())).truncated;
}

qreal TextLabel::firstBaseline() const
{
    const Layout layout = layoutFor(width() > 0 ? width() : kUnbounded);
    if (layout.lines.empty()) {
        return QFontMetricsF(font()).ascent();
    }
    return layout.lines.front().ascent;
}

QStringList TextLabel::displayedLines() const
{
    QStringList lines;
    for (const Line& line : layoutFor(width()).lines) {
        lines << oneLine(line.text).trimmed();
    }
    return lines;
}

qreal TextLabel::lineLeft(qreal lineWidth) const
{
    if (alignment_ & Qt::AlignRight) {
        return width() - lineWidth;
    }
    if (alignment_ & Qt::AlignHCenter) {
        return (width() - lineWidth) / 2;
    }
    return 0;
}

QRectF TextLabel::textRect() const
{
    const Layout layout = layoutFor(width());
    QRectF covered;
    for (const Line& line : layout.lines) {
        covered |= QRectF(lineLeft(line.width), line.y, line.width, line.height);
    }
    return covered;
}

QSize TextLabel::sizeHint() const
{
    if (text().isEmpty()) {
        return {0, 0};
    }
    const Layout layout = layoutFor(kUnbounded);
    return {static_cast<int>(std::ceil(layout.width)), static_cast<int>(std::ceil(layout.height))};
}

QSize TextLabel::minimumSizeHint() const
{
    if (text().isEmpty()) {
        return {0, 0};
    }
    // At least one whole line as laid out: a line of Chinese, set in the CJK face, is taller
    // than a line of the Latin face.
    const Layout layout = layoutFor(kUnbounded);
    const qreal firstLine = layout.lines.empty() ? 0 : layout.lines.front().height;
    return {0, static_cast<int>(std::ceil(std::max(QFontMetricsF(font()).height(), firstLine)))};
}

bool TextLabel::hasHeightForWidth() const
{
    return maxLines_ != 1;
}

int TextLabel::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(layoutFor(width).height));
}

void TextLabel::paintEvent(QPaintEvent*)
{
    const Layout layout = layoutFor(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    painter.setFont(font());
    for (const Line& line : layout.lines) {
        painter.drawText(QPointF(lineLeft(line.width), line.y + line.ascent), oneLine(line.text));
    }
}

void TextLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace vellomark::ui
