#pragma once

#include "Core/AppLanguage.h"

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

// An element of the tree, as found by findAccessible.
struct AccessibleFound {
    QAccessibleInterface* iface = nullptr;
    QString path;
};

// What an audit knows of the interface it looks at.
struct AuditOptions {
    AppLanguage language = AppLanguage::English;
    // Texts that came from the user or from outside (task titles, friends' names): shown as
    // they are in either language.
    QStringList outsideTexts;
    // Report pop-up buttons named only by the value they show.
    bool popupNames = true;
};

// Walks the accessibility tree under `root` as a screen reader does and reports every visible,
// enabled, changeable control (button, check box, radio button, tab, combo box, text field)
// that has no name, that the keyboard cannot reach (its view is no Tab stop, no member of a
// keyboard group and no list that walks its rows), or that has the same role and name as
// another one in the same container: within the nearest named tab list or dialog above it, or
// among the elements in none. It also reports:
// - more than one element that says it has the focus (hidden ones included: a screen reader
//   is told of their state too);
// - a dialog or alert without a name;
// - a pop-up button named only by the value it shows (with `popupNames`);
// - a description that carries markup;
// - in the Chinese interface, a name, description or value with an English word that is no
//   proper name or key name of the allowed list (see `allowedLatinWords`) and no outside text.
// An empty list is a pass.
QList<AccessibleProblem> auditAccessibleTree(QWidget* root, const AuditOptions& options = {});
// The Latin words a Chinese interface may show: product and provider names, key names, units.
const QStringList& allowedLatinWords();
// The English words left in `text` once the allowed words, web addresses, numbers and the
// outside texts are taken out.
QStringList englishWordsIn(const QString& text, const QStringList& outsideTexts = {});
// The elements that say they have the focus, hidden ones included.
QList<AccessibleFound> focusedAccessibles(QWidget* root);
// The problems one per line, for a test's failure message.
QString describeProblems(const QList<AccessibleProblem>& problems);

// Every visible element under `root` with this role (and this name, when not empty).
QList<AccessibleFound> findAccessible(QWidget* root, QAccessible::Role role, const QString& name = {});

} // namespace vellomark::test
