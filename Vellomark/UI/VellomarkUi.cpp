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
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    initialiseVellomarkUiResources();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::setFont(systemFont(13));
    }
}

} // namespace vellomark::ui
