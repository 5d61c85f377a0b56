#include "App/AppIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resources live in a static library: make sure the linker keeps them.
static void initializeAppResources()
{
    static const bool initialized = [] {
        Q_INIT_RESOURCE(AppResources);
        return true;
    }();
    (void)initialized;
}

namespace vellomark::AppIcons {

namespace {

// Renders the SVG resource itself, so no image-format plug-in is needed.
QIcon renderIcon(const QString& resource, std::initializer_list<int> sizes)
{
    initializeAppResources();
    QSvgRenderer renderer(resource);
    QIcon icon;
    if (!renderer.isValid()) {
        return icon;
    }
    for (const int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon applicationIcon()
{
    return renderIcon(QStringLiteral(":/vellomark/icons/AppIcon.svg"), {16, 32, 48, 64, 128, 256});
}

QIcon menuBarIcon()
{
    return renderIcon(QStringLiteral(":/vellomark/icons/MenuBarIcon.svg"), {16, 22, 24, 32, 44});
}

} // namespace vellomark::AppIcons
