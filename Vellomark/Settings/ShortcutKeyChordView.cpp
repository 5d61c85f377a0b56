/*
 * Draws a shortcut as a row of keycaps with a plus sign between them. One callback measures the
 * row and another paints it, both from the current tokens and the style's metrics. They must add
 * up the same widths, or the caps would no longer fit the measured size. New tokens also renew the
 * spoken name for screen readers.
 */
#include "Settings/ShortcutKeyChordView.h"

#include "Settings/ShortcutKeycap.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

const QString kSeparator = QStringLiteral("+");

QFont separatorFont(const ShortcutKeyChordMetrics& metrics)
{
    return ui::systemFont(metrics.separatorSize, ui::FontWeight::bold, ui::FontDesign::rounded);
}

} // namespace

ShortcutKeyChordView::ShortcutKeyChordView(QList<ShortcutKeyToken> tokens, ShortcutKeyChordStyle style,
                                           QWidget* parent)
    : ui::PaintedView(parent), style_(style)
{
    setMeasure([this] {
        const ShortcutKeyChordMetrics metrics = ShortcutKeyChordMetrics::of(style_);
        const qreal separator = QFontMetricsF(separatorFont(metrics)).horizontalAdvance(kSeparator);
        qreal width = 0;
        for (qsizetype i = 0; i < tokens_.size(); ++i) {
            width += ShortcutKeycap::width(tokens_[i], style_);
            // No separator follows the last keycap: three tokens in the Settings style have two
            // plus signs, each with 6 on both sides, so 12 of spacing apiece.
            if (i + 1 < tokens_.size()) {
                width += separator + metrics.spacing * 2;
            }
        }
        // One more than the keycap height, so 35 for the Settings style.
        return QSizeF(width, metrics.keycapHeight + 1);
    });
    setPainter([this](QPainter& painter, const QRectF& frame) {
        const ShortcutKeyChordMetrics metrics = ShortcutKeyChordMetrics::of(style_);
        const QFont font = separatorFont(metrics);
        const qreal separator = QFontMetricsF(font).horizontalAdvance(kSeparator);
        qreal x = frame.left();
        for (qsizetype i = 0; i < tokens_.size(); ++i) {
            ShortcutKeycap::paint(painter, frame, x, tokens_[i], style_);
            x += ShortcutKeycap::width(tokens_[i], style_);
            if (i + 1 < tokens_.size()) {
                x += metrics.spacing;
                painter.setFont(font);
                painter.setPen(metrics.separatorColor);
                painter.drawText(QRectF(x, frame.top(), separator, frame.height()), Qt::AlignCenter,
                                 kSeparator);
                x += separator + metrics.spacing;
            }
        }
    });
    // Called once the measure and painter are in place, because it ends in a refresh.
    setTokens(std::move(tokens));
    // The spoken name depends on the language too, so a language change has to rebuild it even if
    // the tokens stay the same.
    ui::applyLanguage(
        this, [this](const AppCopy& copy) { setAccessibleName(spokenShortcut(tokens_, copy.language)); });
}

void ShortcutKeyChordView::setTokens(QList<ShortcutKeyToken> tokens)
{
    // Stored first, since the name and the callbacks read tokens_.
    tokens_ = std::move(tokens);
    setAccessibleName(spokenShortcut(tokens_, ui::LanguageSource::shared().copy().language));
    refresh();
}

} // namespace vellomark
