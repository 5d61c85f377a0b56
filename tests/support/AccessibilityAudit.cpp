#include "support/AccessibilityAudit.h"

#include "UI/KeyboardGroup.h"

#include <QHash>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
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
          const std::function<void(QAccessibleInterface*, const QString&)>& visit, bool hiddenToo = false,
          int depth = 0)
{
    if (iface == nullptr || !iface->isValid() || (!hiddenToo && iface->state().invisible) || depth > 64) {
        return;
    }
    const QString here =
        QStringLiteral("%1/%2:%3").arg(path, roleName(iface->role()), iface->text(QAccessible::Name));
    visit(iface, here);
    for (int i = 0; i < iface->childCount(); ++i) {
        walk(iface->child(i), here, visit, hiddenToo, depth + 1);
    }
}

bool isPopupButton(QAccessible::Role role)
{
    return role == QAccessible::ComboBox || role == QAccessible::ButtonMenu ||
           role == QAccessible::ButtonDropDown;
}

bool carriesMarkup(const QString& text)
{
    static const QRegularExpression tag(
        QStringLiteral("<\\s*/?\\s*[A-Za-z][A-Za-z0-9]*(\\s[^<>]*)?/?\\s*>|&(amp|lt|gt|quot|nbsp);"));
    return tag.match(text).hasMatch();
}

// Every text a screen reader says of an element.
QStringList spokenTexts(QAccessibleInterface* iface)
{
    QStringList texts;
    for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        const QString text = iface->text(t).trimmed();
        if (!text.isEmpty()) {
            texts << text;
        }
    }
    return texts;
}

} // namespace

const QStringList& allowedLatinWords()
{
    // Names of products, providers and keys, and units, as the Chinese interface writes them.
    static const QStringList words{
        QStringLiteral("Vellomark"),
        QStringLiteral("Claude Code"),
        QStringLiteral("Claude"),
        QStringLiteral("Codex"),
        QStringLiteral("Cursor"),
        QStringLiteral("Gemini CLI"),
        QStringLiteral("Gemini"),
        QStringLiteral("AI"),
        QStringLiteral("OCR"),
        QStringLiteral("API Key"),
        QStringLiteral("token"),
        QStringLiteral("API"),
        QStringLiteral("URL"),
        QStringLiteral("ID"),
        QStringLiteral("Esc"),
        QStringLiteral("Ctrl"),
        QStringLiteral("Control"),
        QStringLiteral("Alt"),
        QStringLiteral("Shift"),
        QStringLiteral("Super"),
        QStringLiteral("Tab"),
        QStringLiteral("Return"),
        QStringLiteral("Enter"),
        QStringLiteral("Space"),
        QStringLiteral("Linux"),
        QStringLiteral("X11"),
        QStringLiteral("iCalendar"),
        QStringLiteral("ICS"),
        QStringLiteral("JSON"),
        QStringLiteral("CSV"),
        QStringLiteral("Evolution"),
        QStringLiteral("MB"),
        QStringLiteral("KB"),
        QStringLiteral("GB"),
        QStringLiteral("ms"),
        QStringLiteral("AM"),
        QStringLiteral("PM"),
        QStringLiteral("schema"),
        // Other products and systems, by their own names.
        QStringLiteral("Apple Reminders"),
        QStringLiteral("Todoist"),
        QStringLiteral("Notion"),
        QStringLiteral("Markdown"),
        QStringLiteral("Wayland"),
        QStringLiteral("Tesseract"),
        // The agents' hook events and the words the Chinese interface keeps for them.
        QStringLiteral("UserPromptSubmit"),
        QStringLiteral("StopFailure"),
        QStringLiteral("SessionEnd"),
        QStringLiteral("Stop"),
        QStringLiteral("Interrupt"),
        QStringLiteral("beforeSubmitPrompt"),
        QStringLiteral("sessionEnd"),
        QStringLiteral("stop"),
        QStringLiteral("Hook"),
        QStringLiteral("Provider"),
        // "TA": the Chinese pronoun for a person of either sex.
        QStringLiteral("TA"),
        // A language is named in its own language in the language picker.
        QStringLiteral("English"),
    };
    return words;
}

QStringList englishWordsIn(const QString& text, const QStringList& outsideTexts)
{
    QString rest = text;
    // A sentence written in Chinese keeps a few terms in English ("启用 Code Agent 监控",
    // "Today List 中的任务排序方式。"); on their own they are English left behind.
    static const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
    if (text.contains(chinese)) {
        for (const QString& term :
             {QStringLiteral("Code Agents"), QStringLiteral("Code Agent"), QStringLiteral("Agents"),
              QStringLiteral("Agent"), QStringLiteral("Today List")}) {
            rest.replace(term, QStringLiteral(" "));
        }
    }
    QStringList outside = outsideTexts;
    std::sort(outside.begin(), outside.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& piece : std::as_const(outside)) {
        if (!piece.trimmed().isEmpty()) {
            rest.replace(piece, QStringLiteral(" "), Qt::CaseInsensitive);
        }
    }
    static const QRegularExpression address(QStringLiteral(
        "(https?://|www\\.)\\S+|[\\w.+-]+@[\\w-]+(\\.[\\w-]+)+|\\b[\\w-]+(\\.[a-z]{2,})+(/\\S*)?"));
    rest.replace(address, QStringLiteral(" "));
    for (const QString& word : allowedLatinWords()) {
        rest.replace(QRegularExpression(
                         QStringLiteral("(?<![A-Za-z])%1(?![A-Za-z])").arg(QRegularExpression::escape(word))),
                     QStringLiteral(" "));
    }
    static const QRegularExpression english(QStringLiteral("(?<![A-Za-z])[A-Za-z]{2,}(?![A-Za-z])"));
    QStringList words;
    for (auto it = english.globalMatch(rest); it.hasNext();) {
        words << it.next().captured();
    }
    return words;
}

QList<AccessibleFound> focusedAccessibles(QWidget* root)
{
    QList<AccessibleFound> found;
    walk(
        QAccessible::queryAccessibleInterface(root), {},
        [&](QAccessibleInterface* iface, const QString& path) {
            if (iface->state().focused) {
                found << AccessibleFound{iface, path};
            }
        },
        true);
    return found;
}

QList<AccessibleProblem> auditAccessibleTree(QWidget* root, const AuditOptions& options)
{
    QList<AccessibleProblem> problems;
    const QList<AccessibleFound> focused = focusedAccessibles(root);
    if (focused.size() > 1) {
        for (const AccessibleFound& each : focused) {
            problems << AccessibleProblem{
                each.path, QStringLiteral("is one of %1 focused elements").arg(focused.size())};
        }
    }
    QHash<QString, QString> seen;
    walk(QAccessible::queryAccessibleInterface(root), {},
         [&](QAccessibleInterface* iface, const QString& path) {
             const QAccessible::State state = iface->state();
             const QAccessible::Role role = iface->role();
             if ((role == QAccessible::Dialog || role == QAccessible::AlertMessage) &&
                 iface->text(QAccessible::Name).trimmed().isEmpty()) {
                 problems << AccessibleProblem{path, QStringLiteral("is a dialog without a name")};
             }
             if (carriesMarkup(iface->text(QAccessible::Description))) {
                 problems << AccessibleProblem{path, QStringLiteral("has markup in its description: ") +
                                                         iface->text(QAccessible::Description)};
             }
             if (options.language == AppLanguage::Chinese) {
                 for (const QString& text : spokenTexts(iface)) {
                     const QStringList english = englishWordsIn(text, options.outsideTexts);
                     if (!english.isEmpty()) {
                         problems << AccessibleProblem{path,
                                                       QStringLiteral("says English in Chinese (%1): %2")
                                                           .arg(english.join(QLatin1Char(',')), text)};
                     }
                 }
             }
             if (!isControl(role) || state.disabled || state.readOnly) {
                 return;
             }
             const QString value = iface->text(QAccessible::Value).trimmed();
             if (options.popupNames && isPopupButton(role) && !value.isEmpty() &&
                 iface->text(QAccessible::Name).trimmed() == value) {
                 problems << AccessibleProblem{path, QStringLiteral("is named only by its value")};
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
