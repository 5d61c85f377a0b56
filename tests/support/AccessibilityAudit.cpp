#include "support/AccessibilityAudit.h"

#include "UI/KeyboardGroup.h"

#include <QHash>
#include <QWidget>

#include <functional>

namespace vellomark::test {

namespace {

bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

QString roleName(QAccessible::Role role)
{
    return QString::number(static_cast<int>(role), 16);
}

// The view that takes the keyboard for an element: its own, or its nearest view above.
QWidget* owningWidget(QAccessibleInterface* iface)
{
    for (QAccessibleInterface* at = iface; at != nullptr; at = at->parent()) {
        if (at->object() != nullptr && at->object()->isWidgetType()) {
            return static_cast<QWidget*>(at->object());
        }
    }
    return nullptr;
}

bool reachable(const QWidget* widget)
{
    if (widget == nullptr) {
        return false;
    }
    const QWidget* taker = widget->focusProxy() != nullptr ? widget->focusProxy() : widget;
    return (taker->focusPolicy() & Qt::TabFocus) != 0 || ui::KeyboardGroup::isGroupMember(taker);
}

// The container within which two controls of one role need different names: the nearest named
// tab list or dialog above the element, or the whole tree (empty) for an element in none. A
// screen reader says a tab list's or dialog's name when the focus enters it, so a sidebar
// section and a source tab of one name, each in its own tab list, are heard as two things;
// two buttons of one name on a page are not.
QString scopeOf(QAccessibleInterface* iface)
{
    for (QAccessibleInterface* at = iface->parent(); at != nullptr; at = at->parent()) {
        const QAccessible::Role role = at->role();
        if ((role == QAccessible::PageTabList || role == QAccessible::Dialog) &&
            !at->text(QAccessible::Name).trimmed().isEmpty()) {
            return QString::number(QAccessible::uniqueId(at));
        }
    }
    return {};
}

void walk(QAccessibleInterface* iface, const QString& path,
          const std::function<void(QAccessibleInterface*, const QString&)>& visit, int depth = 0)
{
    if (iface == nullptr || !iface->isValid() || iface->state().invisible || depth > 64) {
        return;
    }
    const QString here =
        QStringLiteral("%1/%2:%3").arg(path, roleName(iface->role()), iface->text(QAccessible::Name));
    visit(iface, here);
    for (int i = 0; i < iface->childCount(); ++i) {
        walk(iface->child(i), here, visit, depth + 1);
    }
}

} // namespace

QList<AccessibleProblem> auditAccessibleTree(QWidget* root)
{
    QList<AccessibleProblem> problems;
    QHash<QString, QString> seen;
    walk(QAccessible::queryAccessibleInterface(root), {},
         [&](QAccessibleInterface* iface, const QString& path) {
             const QAccessible::State state = iface->state();
             if (!isControl(iface->role()) || state.disabled || state.readOnly) {
                 return;
             }
             const QString name = iface->text(QAccessible::Name).trimmed();
             if (name.isEmpty()) {
                 problems << AccessibleProblem{path, QStringLiteral("has no name")};
             }
             if (!reachable(owningWidget(iface))) {
                 problems << AccessibleProblem{path, QStringLiteral("is outside the keyboard's reach")};
             }
             const QString key =
                 scopeOf(iface) + QLatin1Char('|') + roleName(iface->role()) + QLatin1Char(':') + name;
             if (!name.isEmpty() && seen.contains(key)) {
                 problems << AccessibleProblem{path,
                                               QStringLiteral("has the same name as ") + seen.value(key)};
             }
             seen.insert(key, path);
         });
    return problems;
}

QString describeProblems(const QList<AccessibleProblem>& problems)
{
    QStringList lines;
    for (const AccessibleProblem& problem : problems) {
        lines << problem.path + QStringLiteral(" ") + problem.problem;
    }
    return lines.join(QLatin1Char('\n'));
}

QList<AccessibleFound> findAccessible(QWidget* root, QAccessible::Role role, const QString& name)
{
    QList<AccessibleFound> found;
    walk(QAccessible::queryAccessibleInterface(root), {},
         [&](QAccessibleInterface* iface, const QString& path) {
             if (iface->role() == role && (name.isEmpty() || iface->text(QAccessible::Name) == name)) {
                 found << AccessibleFound{iface, path};
             }
         });
    return found;
}

} // namespace vellomark::test
