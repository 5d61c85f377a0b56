#include "support/DecorationChecks.h"

#include "UI/DecorationUnderlay.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace vellomark::test {

QStringList modalButtonsWithoutDecorations(QWidget* window)
{
    // A page that was just shown lays itself out, and its underlays follow, in the next turn.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QStringList hidden;
    const QList<ui::DecorationUnderlay*> underlays = window->findChildren<ui::DecorationUnderlay*>();
    for (VellomarkModalButton* button : window->findChildren<VellomarkModalButton*>()) {
        if (!button->isVisible() || button->window() != window) {
            continue;
        }
        // Only what the window shows: a button past its edge or under a sheet is not seen.
        const QRect shown(button->mapTo(window, QPoint(0, 0)), button->size());
        if (!window->rect().contains(shown)) {
            continue;
        }
        QWidget* atCentre = window->childAt(shown.center());
        if (atCentre != button && !button->isAncestorOf(atCentre)) {
            continue;
        }
        // A quiet button at rest draws no fill, outline or shadow: there is nothing to lose.
        const VellomarkModalButtonLook look = button->shownLook();
        if (look.fill.alpha() == 0 && look.outline.alpha() == 0 && look.shadowColor.alpha() == 0) {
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
