#pragma once

#include <QColor>
#include <QString>

class QPainter;

namespace vellomark {

// The form both task summaries share: a 12 pt semibold symbol, 5 points of space and one
// line of 13 pt medium text, all in one colour.
namespace SummaryLine {

qreal width(const QString& text);
// Has `symbol` made ahead for a line drawn soon.
void prepareSymbol(const QString& symbol);
void paint(QPainter& painter, qreal left, qreal centreY, qreal maxWidth, const QString& symbol,
           const QString& text, const QColor& color);

} // namespace SummaryLine

} // namespace vellomark
