#include "Capture/OCRReviewEditor.h"

#include "Capture/OCRPlainTextView.h"
#include "UI/Colors.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vellomark {

namespace {

constexpr qreal kCornerRadius = 12;
constexpr int kNumberWidth = 28;
constexpr int kGutterSideInset = 10;
constexpr int kGutterWidth = kNumberWidth + 2 * kGutterSideInset + 1;
constexpr int kTextInset = 16;
constexpr int kPlaceholderHorizontalInset = 20;
constexpr int kPlaceholderVerticalInset = 24;

QFont numberFont()
{
    return ui::systemFont(14, ui::FontWeight::medium, ui::FontDesign::monospaced);
}

QColor cardStroke()
{
    const QColor stroke = VellomarkModalTheme::controlStroke();
    return ui::withOpacity(stroke, 1.25);
}

} // namespace

OCRReviewEditor::OCRReviewEditor(const QString& placeholder, qreal minHeight, QWidget* parent)
    : QWidget(parent), minHeight_(std::max<qreal>(0, minHeight))
{
    textView_ = new OCRPlainTextView(this);
    placeholder_ = new ui::TextLabel(ui::systemFont(15, ui::FontWeight::medium),
                                     ui::withOpacity(VellomarkTheme::secondaryText(), 0.58), 0, this);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setText(placeholder);
    connect(textView_, &OCRPlainTextView::edited, this, [this](const QString& text) {
        refresh();
        emit edited(text);
    });
    // The numbers follow the lines when the text scrolls or is laid out anew.
    connect(textView_, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        if (dy != 0) {
            update();
        }
    });
    connect(textView_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { update(); });
    setMinimumHeight(static_cast<int>(std::ceil(minHeight_)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusProxy(textView_);
    // The ring goes round the whole card, gutter included, not the text area inside it.
    ui::registerFocusRing(textView_, ui::RingShape::roundedRect(kCornerRadius), this);
    refresh();
}

QString OCRReviewEditor::text() const
{
    return textView_->toPlainText();
}

void OCRReviewEditor::setText(const QString& text)
{
    textView_->setTextFromBinding(text);
    refresh();
}

void OCRReviewEditor::setPlaceholder(const QString& placeholder)
{
    placeholder_->setText(placeholder);
}

bool OCRReviewEditor::isPlaceholderVisible() const
{
    return !placeholder_->isHidden();
}

int OCRReviewEditor::lineCount(const QString& text)
{
    int lines = 1;
    for (const QChar character : text) {
        if (OCRPlainTextView::isLineBreak(character)) {
            ++lines;
        }
    }
    return lines;
}

QList<QPair<int, QRectF>> OCRReviewEditor::lineNumberPlaces() const
{
    QList<QPair<int, QRectF>> places;
    const QFontMetricsF metrics(numberFont());
    const QPointF origin = textView_->viewport()->mapTo(this, QPoint(0, 0));
    for (const OCRPlainTextView::LinePlace& place : textView_->visibleLinePlaces()) {
        // The number sits on the middle of its line's first display line.
        const qreal middle = origin.y() + place.firstLine.center().y();
        places.append({place.number, QRectF(kGutterSideInset, middle - metrics.height() / 2, kNumberWidth,
                                            metrics.height())});
    }
    return places;
}

QSize OCRReviewEditor::sizeHint() const
{
    return {600, static_cast<int>(std::ceil(minHeight_))};
}

QSize OCRReviewEditor::minimumSizeHint() const
{
    return {kGutterWidth + 2 * kTextInset, static_cast<int>(std::ceil(minHeight_))};
}

void OCRReviewEditor::refresh()
{
    placeholder_->setHidden(!text().isEmpty());
    update();
}

void OCRReviewEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect area(kGutterWidth, 0, width() - kGutterWidth, height());
    textView_->setGeometry(area.adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset));
    const int placeholderWidth = std::max(0, area.width() - 2 * kPlaceholderHorizontalInset);
    placeholder_->setGeometry(area.x() + kPlaceholderHorizontalInset, kPlaceholderVerticalInset,
                              placeholderWidth, placeholder_->heightForWidth(placeholderWidth));
}

void OCRReviewEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ui::continuousRoundedRect(card, kCornerRadius);
    painter.fillPath(shape, Qt::white);

    // The gutter: one number per logical line at a fixed spacing, and its rule.
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(QRectF(kGutterWidth - 1, 0, 1, height()),
                     ui::withOpacity(VellomarkModalTheme::controlStroke(), 0.8));
    painter.setFont(numberFont());
    painter.setPen(ui::withOpacity(VellomarkTheme::secondaryText(), 0.7));
    // Each number beside the first display line of its line, wherever wrapping and
    // scrolling put it.
    const QRectF textArea(textView_->geometry());
    for (const auto& [number, place] : lineNumberPlaces()) {
        if (place.bottom() < textArea.top() - 1 || place.top() > textArea.bottom() + 1) {
            continue;
        }
        painter.drawText(place, Qt::AlignRight | Qt::AlignVCenter, QString::number(number));
    }
    painter.restore();

    painter.setPen(QPen(cardStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace vellomark
