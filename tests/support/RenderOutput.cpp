#include "support/RenderOutput.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

namespace vellomark::test {

QImage renderWidget(QWidget& widget, qreal devicePixelRatio)
{
    if (!widget.isVisible()) {
        widget.show();
    }
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
    QImage image(widget.size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

QString writeRenderIfRequested(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELLOMARK_RENDER_DIR");
    if (dir.isEmpty()) {
        return {};
    }
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

} // namespace vellomark::test
