/*
 * Paints a placeholder card with a symbol above one line of text, without child widgets. The text
 * is looked up at every paint, so a change of language needs no more than a repaint.
 */
#include "Confirmation/CandidateInspectorEmptyState.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/VellomarkTheme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

constexpr qreal kSymbolSize = 28;
constexpr qreal kSpacing = 10;
constexpr qreal kCornerRadius = 14;

} // namespace

CandidateInspectorEmptyState::CandidateInspectorEmptyState(ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), language_(language)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&language_, &ui::LanguageSource::languageChanged, this, [this] { update(); });
}

QString CandidateInspectorEmptyState::message() const
{
    return language_.copy().pick("Select a candidate to edit", "选择一条候选任务进行编辑");
}

void CandidateInspectorEmptyState::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), kCornerRadius), ui::whiteAt(0.7));

    const QFont font = ui::systemFont(14, ui::FontWeight::bold);
    const QFontMetricsF metrics(font);
    const QString text = message();
    // Symbol, gap and text line are centred as one block. With a height of 200 and a line height
    // of 17, the block is 28 + 10 + 17 = 55 tall and starts at 72.5.
    const qreal columnHeight = kSymbolSize + kSpacing + metrics.height();
    const qreal top = (height() - columnHeight) / 2;
    ui::paintSymbol(painter, QRectF(0, top, width(), kSymbolSize), QStringLiteral("sidebar.left"),
                    kSymbolSize, VellomarkTheme::secondaryText(), ui::FontWeight::semibold);
    painter.setFont(font);
    painter.setPen(VellomarkTheme::secondaryText());
    // The text is cut first and its shortened form measured, so the line stays centred in a narrow
    // pane as well.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width());
    painter.drawText(QPointF((width() - metrics.horizontalAdvance(shown)) / 2,
                             top + kSymbolSize + kSpacing + metrics.ascent()),
                     shown);
}

} // namespace vellomark
