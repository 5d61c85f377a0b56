#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QWidget;

namespace vellomark::test {

// One element of an accessibility tree that a keyboard or screen-reader user cannot use.
struct AccessibleProblem {
    QString path; // roles and names from the root down
    QString problem;
};

// Walks the accessibility tree under `root` as a screen reader does and reports every visible,
// enabled, changeable control (button, check box, radio button, tab, combo box, text field)
// that has no name, that the keyboard cannot reach (its view is no Tab stop, no member of a
// keyboard group and no list that walks its rows), or that has the same role and name as
// another one in the same container: within the nearest named tab list or dialog above it, or
// among the elements in none. An empty list is a pass.
QList<AccessibleProblem> auditAccessibleTree(QWidget* root);
// The problems one per line, for a test's failure message.
QString describeProblems(const QList<AccessibleProblem>& problems);

// An element of the tree, as found by findAccessible.
struct AccessibleFound {
    QAccessibleInterface* iface = nullptr;
    QString path;
};
// Every visible element under `root` with this role (and this name, when not empty).
QList<AccessibleFound> findAccessible(QWidget* root, QAccessible::Role role, const QString& name = {});

} // namespace vellomark::test
