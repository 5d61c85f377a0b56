#pragma once

#include <QList>

class QWidget;

namespace vellomark::ui {

// The Tab stops inside `view` (and `view` itself when it is one), in the order they were
// built; with `usable`, only those that can take the focus now.
QList<QWidget*> tabStopsWithin(const QWidget* view, bool usable = false);

// Views built after the views around them (the rows of a list, built again on a refresh) come
// last in the window's Tab order. This puts the Tab stops inside `views`, in their order,
// right after `previous`, so Tab reaches them where they stand on the screen.
void placeInTabOrder(QWidget* previous, const QList<QWidget*>& views);

// The nearest Tab stop before `at` in the window's Tab order that is not `skipping` or inside
// it, or null when there is none.
QWidget* previousTabStop(const QWidget* at, const QWidget* skipping);

} // namespace vellomark::ui
