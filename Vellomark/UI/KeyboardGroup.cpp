/*
 * Turns a set of buttons into one Tab stop by giving Qt::TabFocus to at most one of them at a time
 * and Qt::NoFocus to the rest. An event filter on the members moves that stop and the focus on
 * arrow keys, Home and End, and hands the stop back to the selected button once the focus has left
 * the group. Which button is selected comes from the owner's callback, so the owner has to call
 * selectionChanged() whenever its answer changes. The same callback feeds what a screen reader is
 * told.
 */
#include "UI/KeyboardGroup.h"

#include "UI/Accessibility.h"
#include "UI/KeyboardButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace vellomark::ui {

namespace {

const char* const kGroupMember = "vellomarkGroupMember";
// Whether a screen reader was last told the member is selected.
const char* const kToldSelected = "vellomarkToldSelected";

} // namespace

KeyboardGroup::KeyboardGroup(QWidget* container, Qt::Orientation orientation, TextProvider name,
                             LanguageSource& source)
    : QObject(container), container_(container), orientation_(orientation)
{
    // The container owns the group as its QObject parent. The name is worked out from `source` at
    // each request, so it follows a language change; the lambda holds `source` by reference, so
    // `source` must outlive these traits.
    AccessibleTraits traits;
    traits.role = QAccessible::PageTabList;
    traits.name = [&source, name = std::move(name)] { return name ? name(source.copy()) : QString(); };
    setAccessibleTraits(container, std::move(traits));
}

void KeyboardGroup::setMembers(const QList<QAbstractButton*>& members, const RingShape& shape)
{
    // Buttons deleted in the meantime read as null here. The filter has to come off the others, or
    // a button dropped from the list would still have its keys handled by this group.
    for (const QPointer<QAbstractButton>& old : std::as_const(members_)) {
        if (old != nullptr) {
            old->removeEventFilter(this);
        }
    }
    members_.clear();
    // The traits below are set on the button, which may outlive the group; through the QPointer a
    // late query then reads as not selected.
    const QPointer<KeyboardGroup> group(this);
    for (QAbstractButton* member : members) {
        if (member == nullptr) {
            continue;
        }
        makeKeyboardButton(member, shape);
        member->installEventFilter(this);
        member->setProperty(kGroupMember, true);
        AccessibleTraits traits;
        traits.role = QAccessible::PageTab;
        traits.selected = [group, member] { return group != nullptr && group->isSelected(member); };
        setAccessibleTraits(member, std::move(traits));
        members_ << member;
    }
    setTabStop(selectedMember());
}

QList<QAbstractButton*> KeyboardGroup::members() const
{
    QList<QAbstractButton*> list;
    for (const QPointer<QAbstractButton>& member : members_) {
        if (member != nullptr) {
            list << member;
        }
    }
    return list;
}

void KeyboardGroup::setSelection(std::function<bool(const QAbstractButton*)> isSelected)
{
    isSelected_ = std::move(isSelected);
    selectionChanged();
}

void KeyboardGroup::selectionChanged()
{
    QAbstractButton* focused = nullptr;
    for (QAbstractButton* member : members()) {
        if (member->hasFocus()) {
            focused = member;
        }
        QAccessible::State changed;
        changed.selected = true;
        notifyAccessibleState(member, changed);
        // A screen reader hears a tab chosen (and the page it shows) from the selection event.
        const bool selected = isSelected(member);
        // An unset property reads as false, so a member that starts unselected sends no selection
        // event, and a second call without a change sends none either.
        if (member->property(kToldSelected).toBool() != selected) {
            member->setProperty(kToldSelected, selected);
            notifyAccessibleSelection(member, selected);
        }
    }
    // The member with the focus keeps the stop; otherwise the selected one takes it.
    setTabStop(focused != nullptr ? focused : selectedMember());
}

QAbstractButton* KeyboardGroup::tabStop() const
{
    return tabStop_;
}

bool KeyboardGroup::isGroupMember(const QWidget* widget)
{
    return widget != nullptr && widget->property(kGroupMember).toBool();
}

bool KeyboardGroup::isSelected(const QAbstractButton* member) const
{
    return isSelected_ ? isSelected_(member) : false;
}

// Falls back to the first member when nothing is selected or no callback is set, so a group with
// members keeps a Tab stop; null only for an empty group.
QAbstractButton* KeyboardGroup::selectedMember() const
{
    const QList<QAbstractButton*> list = members();
    for (QAbstractButton* member : list) {
        if (isSelected(member)) {
            return member;
        }
    }
    return list.isEmpty() ? nullptr : list.first();
}

void KeyboardGroup::setTabStop(QAbstractButton* member)
{
    tabStop_ = member;
    for (QAbstractButton* each : members()) {
        each->setFocusPolicy(each == member ? Qt::TabFocus : Qt::NoFocus);
    }
}

bool KeyboardGroup::eventFilter(QObject* watched, QEvent* event)
{
    auto* member = qobject_cast<QAbstractButton*>(watched);
    if (member == nullptr) {
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // Leaving the group: Tab comes back to the selected member.
        QTimer::singleShot(0, this, [this] {
            // Checked on a later turn of the event loop, when the focus has settled. If it went to
            // another member, as an arrow key makes it do, the stop set there stands.
            for (QAbstractButton* each : members()) {
                if (each->hasFocus()) {
                    return;
                }
            }
            setTabStop(selectedMember());
        });
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys with Shift, Ctrl, Alt or Meta go on to the button. The keypad flag is let through
    // because the arrows of a numeric keypad carry it.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    const QList<QAbstractButton*> list = members();
    const int at = static_cast<int>(list.indexOf(member));
    const bool horizontal = orientation_ == Qt::Horizontal;
    // -1 stands for no target. An arrow across the group's direction leaves it there, so nothing
    // moves.
    int next = -1;
    switch (key->key()) {
    case Qt::Key_Left:
        next = horizontal ? at - 1 : -1;
        break;
    case Qt::Key_Right:
        next = horizontal ? at + 1 : -1;
        break;
    case Qt::Key_Up:
        next = horizontal ? -1 : at - 1;
        break;
    case Qt::Key_Down:
        next = horizontal ? -1 : at + 1;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = static_cast<int>(list.size()) - 1;
        break;
    default:
        return false;
    }
    // Disabled or hidden members are stepped over; the ends do not wrap.
    const int step = next < at ? -1 : 1;
    // With members 0 to 3, 2 disabled and the focus on 1, Right starts at 2 and lands on 3. With 3
    // disabled too, next reaches 4, which is out of range, and the focus stays.
    while (next >= 0 && next < list.size() && (!list[next]->isEnabled() || !list[next]->isVisible())) {
        next += step;
    }
    if (next >= 0 && next < list.size() && next != at) {
        setTabStop(list[next]);
        markKeyboardFocusChange(list[next]);
        list[next]->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    }
    // Consumed even when nothing moves, so the button's own arrow key handling does not run.
    return true;
}

} // namespace vellomark::ui
