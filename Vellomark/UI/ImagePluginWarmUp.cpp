#include "UI/ImagePluginWarmUp.h"

#include "Platform/ThreadOfItsOwn.h"
#include "UI/Symbols.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImageReader>

#include <future>

namespace vellomark::ui {

namespace {

std::future<void>& pluginsLoaded()
{
    static std::future<void> future;
    return future;
}

void finishLoading()
{
    if (std::future<void>& loaded = pluginsLoaded(); loaded.valid()) {
        loaded.wait();
    }
}

} // namespace

void ImagePluginWarmUp::start()
{
    std::future<void>& loaded = pluginsLoaded();
    if (loaded.valid() || QCoreApplication::instance() == nullptr) {
        return;
    }
    // An SVG file's suffix picks the icon engine; the icon itself is never drawn here.
    const QString svgIcon = symbolResourcePath(QStringLiteral("chevron.down"));
    loaded = onThreadOfItsOwn([svgIcon] {
        QImageReader::supportedImageFormats();
        if (!svgIcon.isEmpty()) {
            QIcon(svgIcon).isNull();
        }
    });
    if (!loaded.valid()) {
        // No thread to spare: the plugins load where they are first needed.
        return;
    }
    // The application object's destructor runs its post routines before it unloads the
    // plugins.
    qAddPostRoutine(&finishLoading);
}

} // namespace vellomark::ui
