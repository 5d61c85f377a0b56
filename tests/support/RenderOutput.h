#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace vellomark::test {

// Draws `widget` (shown offscreen first if it is not visible) into an image at the given
// device pixel ratio, after pending layout and paint events have run.
QImage renderWidget(QWidget& widget, qreal devicePixelRatio = 1.0);

// When VELLOMARK_RENDER_DIR is set, writes `image` there as "<name>.png" so a person can look
// at it; returns the path written, or an empty string.
QString writeRenderIfRequested(const QImage& image, const QString& name);

} // namespace vellomark::test
