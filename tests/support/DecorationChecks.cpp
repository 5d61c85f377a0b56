#include "support/DecorationChecks.h"

#include "UI/DecorationUnderlay.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace vellomark::test {

QStringList modalButtonsWithoutDecorations(QWidget* window)
{
    QStringList hidden;
    const QList<ui::DecorationUnderlay*> underlays = window->findChildren<ui::DecorationUnderlay*>();
    for (VellomarkModalButton* button : window->findChildren<VellomarkModalButton*>()) {
        if (!button->isVisible() || button->window() != window) {
            continue;
        }
        const QString name = button->text().isEmpty() ? button->objectName() : button->text();
        ui::DecorationUnderlay* underlay = nullptr;
        for (ui::DecorationUnderlay* candidate : underlays) {
            if (candidate->target() == button) {
                underlay = candidate;
            }
        }
        if (underlay == nullptr || !underlay->isVisible()) {
            hidden << name;
            continue;
        }
        const QRect area(button->mapTo(window, QPoint(0, 0)), button->size());
        const QImage with = window->grab(area).toImage();
        underlay->hide();
        const QImage without = window->grab(area).toImage();
        underlay->sync();
        if (with == without) {
            hidden << name;
        }
    }
    return hidden;
}

} // namespace vellomark::test
