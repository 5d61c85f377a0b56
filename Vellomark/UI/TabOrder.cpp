#include "UI/TabOrder.h"

#include "UI/KeyboardGroup.h"

#include <QWidget>

namespace vellomark::ui {

QList<QWidget*> tabStopsWithin(const QWidget* view, bool usable)
{
    QList<QWidget*> stops;
    if (view == nullptr) {
        return stops;
    }
    QList<QWidget*> candidates{const_cast<QWidget*>(view)};
    candidates += view->findChildren<QWidget*>();
    for (QWidget* candidate : candidates) {
        if ((candidate->focusPolicy() & Qt::TabFocus) == 0 || candidate->focusProxy() != nullptr) {
            continue;
        }
        if (usable && (!candidate->isEnabled() || !candidate->isVisibleTo(view->window()))) {
            continue;
        }
        stops << candidate;
    }
    return stops;
}

void placeInTabOrder(QWidget* previous, const QList<QWidget*>& views)
{
    if (previous == nullptr) {
        return;
    }
    // Qt orders only views that take the focus; a keyboard group's member that is not its Tab
    // stop now takes none for the moment.
    QWidget* const anchor = previous;
    const Qt::FocusPolicy anchorPolicy = anchor->focusPolicy();
    if (anchorPolicy == Qt::NoFocus) {
        anchor->setFocusPolicy(Qt::TabFocus);
    }
    for (const QWidget* view : views) {
        for (QWidget* stop : tabStopsWithin(view)) {
            if (stop != previous && stop->window() == previous->window()) {
                QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
    }
    anchor->setFocusPolicy(anchorPolicy);
}

QWidget* previousTabStop(const QWidget* at, const QWidget* skipping)
{
    if (at == nullptr) {
        return nullptr;
    }
    for (QWidget* before = at->previousInFocusChain(); before != nullptr && before != at;
         before = before->previousInFocusChain()) {
        const bool skipped = skipping != nullptr && (before == skipping || skipping->isAncestorOf(before));
        // A keyboard group's members count, whichever of them is its Tab stop now.
        const bool stop = (before->focusPolicy() & Qt::TabFocus) != 0 || KeyboardGroup::isGroupMember(before);
        if (!skipped && stop && before->focusProxy() == nullptr) {
            return before;
        }
    }
    return nullptr;
}

} // namespace vellomark::ui
