#include "Platform/XcbSupport.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace vellomark {

xcb_connection_t* applicationXcbConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace vellomark
