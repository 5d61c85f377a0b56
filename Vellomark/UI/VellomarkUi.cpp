#include "UI/VellomarkUi.h"

#include "UI/Fonts.h"

#include <QApplication>

// Q_INIT_RESOURCE must be used outside of any namespace.
static void initialiseVellomarkUiResources()
{
    Q_INIT_RESOURCE(VellomarkUi);
}

namespace vellomark::ui {

void initialiseVellomarkUi()
{
    static bool resourcesReady = false;
    static bool fontSet = false;
    if (!resourcesReady) {
        resourcesReady = true;
        initialiseVellomarkUiResources();
    }
    // The font needs the application object; a call made before it exists leaves this for later.
    if (!fontSet && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        fontSet = true;
        QApplication::setFont(systemFont(13));
    }
}

} // namespace vellomark::ui
