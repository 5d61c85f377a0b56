#include "UI/AlphaSurface.h"

#include <QWidget>

namespace vellomark::ui {

void useAlphaSurface(QWidget* window, bool opaque)
{
    if (window == nullptr) {
        return;
    }
    window->setAttribute(Qt::WA_TranslucentBackground);
    // The attribute turns the background fill off; an opaque window fills it again, over the
    // cleared surface.
    window->setAutoFillBackground(opaque);
}

} // namespace vellomark::ui
