#include "App/AppIcons.h"

#include "Platform/ThreadOfItsOwn.h"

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
QList<QImage> renderPictures(const QString& resource, std::initializer_list<int> sizes)
{
    QSvgRenderer renderer(resource);
    QList<QImage> pictures;
    if (!renderer.isValid()) {
        return pictures;
    }
    for (const int size : sizes) {
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        pictures.append(picture);
    }
    return pictures;
}

QList<QImage> applicationIconPictures()
{
    // Every window sends all of these to the X server (the window manager's icon property):
    // up to the size task switchers draw, not the 256 pixels of a file manager's icon view.
    return renderPictures(QStringLiteral(":/vellomark/icons/AppIcon.svg"), {16, 32, 48, 64, 128});
}

} // namespace

QIcon iconOf(const QList<QImage>& pictures)
{
    QIcon icon;
    for (const QImage& picture : pictures) {
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

QIcon applicationIcon()
{
    initializeAppResources();
    return iconOf(applicationIconPictures());
}

std::future<QList<QImage>> drawApplicationIconAhead()
{
    initializeAppResources();
    std::future<QList<QImage>> drawn = onThreadOfItsOwn(&applicationIconPictures);
    if (!drawn.valid()) {
        // No thread to spare: drawn here.
        std::promise<QList<QImage>> here;
        here.set_value(applicationIconPictures());
        drawn = here.get_future();
    }
    return drawn;
}

QIcon menuBarIcon()
{
    initializeAppResources();
    return iconOf(renderPictures(QStringLiteral(":/vellomark/icons/MenuBarIcon.svg"), {16, 22, 24, 32, 44}));
}

} // namespace vellomark::AppIcons
