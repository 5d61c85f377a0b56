/*
 * Wires the view to whichever host shows it, so that the view can close its host and the host can
 * ask the view before closing. The sheet is told beforehand whether it may be dismissed and passes
 * refused attempts on to the discard question, while the panel asks through a guard when it is
 * being closed.
 */
#include "Confirmation/TaskConfirmationHosts.h"

#include "Confirmation/TaskConfirmationView.h"
#include "UI/FloatingPanel.h"
#include "UI/VellomarkModalShell.h"

#include <QPointer>

namespace vellomark {

ui::SheetPresenter* presentTaskConfirmationSheet(QWidget* host, TaskConfirmationView* view,
                                                 const ui::SheetOptions& options)
{
    ui::SheetPresenter* sheet = ui::SheetPresenter::present(host, view, options);
    if (sheet == nullptr) {
        return nullptr;
    }
    // The view may run its dismiss action after the sheet has gone; the guard then turns it into
    // nothing.
    const QPointer<ui::SheetPresenter> guard(sheet);
    view->setDismissAction([guard] {
        if (guard != nullptr) {
            guard->dismiss();
        }
    });
    // Set once by hand, because the signal connected next reports later changes only.
    sheet->setInteractiveDismissDisabled(!view->allowsInteractiveDismiss());
    QObject::connect(view, &TaskConfirmationView::interactiveDismissAllowedChanged, sheet,
                     [sheet](bool allowed) { sheet->setInteractiveDismissDisabled(!allowed); });
    QObject::connect(sheet, &ui::SheetPresenter::dismissRefused, view,
                     &TaskConfirmationView::requestDiscardConfirmation);
    return sheet;
}

ui::FloatingPanel* showTaskConfirmationPanel(TaskConfirmationView* view, QScreen* screen)
{
    auto* panel = new ui::FloatingPanel(view, view->shell()->fields().layout.cornerRadius);
    const QPointer<ui::FloatingPanel> guard(panel);
    view->setDismissAction([guard] {
        if (guard != nullptr) {
            guard->closePanel();
        }
    });
    panel->setCloseGuard([view] {
        if (view->allowsInteractiveDismiss()) {
            return true;
        }
        view->requestDiscardConfirmation();
        return false;
    });
    panel->showCentered(screen);
    return panel;
}

} // namespace vellomark
