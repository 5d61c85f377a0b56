#pragma once

#include "UI/LanguageSource.h"

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace vellomark::ui {

// Names `widget` for a screen reader in the interface language, now and after every language
// change: its accessible name and, when given, its description. An "&" in a name is kept as it
// is. The widget keeps the accessibility interface Qt gives its class.
void setAccessibleText(QWidget* widget, TextProvider name, TextProvider description = {},
                       LanguageSource& source = LanguageSource::shared());

// Shows a view that only displays text (a title, a message, a warning) to a screen reader as
// text of `role` whose name is what `text` returns when asked, so it always says what is drawn.
void exposeText(QWidget* widget, std::function<QString()> text,
                QAccessible::Role role = QAccessible::StaticText);

// A painted element of a view with no view of its own (a row of a painted list, a segment, a
// row's check box): what a screen reader learns of it.
struct AccessibleItem {
    QAccessible::Role role = QAccessible::StaticText;
    QString name;
    QString description;
    QString value;
    // In the owning view's coordinates.
    QRect rect;
    bool checkable = false;
    bool checked = false;
    bool selectable = false;
    bool selected = false;
    bool enabled = true;
    // The item has the keyboard focus while its view has it.
    bool focused = false;
    // Space, Return or the screen reader's press action does something.
    bool pressable = false;
};

// How a view the kit draws itself appears to a screen reader. Every callback is optional;
// names and descriptions come in the interface language when asked.
struct AccessibleTraits {
    QAccessible::Role role = QAccessible::Client;
    // Empty: the view's accessibleName() (or a button's text).
    std::function<QString()> name;
    std::function<QString()> description;
    std::function<QString()> value;
    // Set: the view can be checked, and is when it returns true.
    std::function<bool()> checked;
    // Set: the view can be selected (a page tab), and is when it returns true.
    std::function<bool()> selected;
    // Shown but not changeable (a decoration that looks like a control).
    bool readOnly = false;
    // A dialog the user must finish before anything else.
    bool modal = false;
    // The press action; buttons click themselves when it is not set.
    std::function<void()> press;
    // A view shown in place of all the others (an open sheet): while it returns one, it is the
    // only child a screen reader sees.
    std::function<QWidget*()> exclusiveChild;

    // Painted elements, listed after the child views. An element may have parts of its own
    // (the controls of a row): item(i, -1) is element i, item(i, p) its part p.
    std::function<int()> itemCount;
    std::function<int(int item)> partCount;
    std::function<AccessibleItem(int item, int part)> item;
    // The press action on an element or part.
    std::function<void(int item, int part)> activate;
};

// Gives `widget` these traits for as long as it lives. Register before the view is first
// shown (in its constructor): a shown view keeps the interface a screen reader already has.
// Do not use it on combo boxes, line edits and other views whose own Qt interface must stay;
// name those with setAccessibleText.
void setAccessibleTraits(QWidget* widget, AccessibleTraits traits);
bool hasAccessibleTraits(const QWidget* widget);

// The interface of painted element `item` (part `part`, or -1 for the element) of `widget`.
QAccessibleInterface* accessibleItem(QWidget* widget, int item, int part = -1);
// Forgets the painted elements' interfaces, e.g. after a list changed its rows.
void resetAccessibleItems(QWidget* widget);

// Sends `event` to the screen reader, when one listens, and to the observer below, when it is
// news to the reader. Of a view not shown (or its painted elements) the reader hears only that
// it went (hidden, destroyed, a dialog or menu ended) and a new name, once it was told of the
// view; a description it was told already is not said again, and one that changed while the
// view was not shown is said as it shows again. Every event the kit and the views send, and
// every event of Qt's, goes through here.
void sendAccessibleEvent(QAccessibleEvent* event);
// Whether an event sent now reaches anyone: a screen reader or the observer.
bool accessibleEventsWanted();
// The one observer of the events sent through sendAccessibleEvent (a log of what a screen
// reader is told); an empty function removes it.
using AccessibleEventObserver = std::function<void(QAccessibleEvent*)>;
void setAccessibleEventObserver(AccessibleEventObserver observer);

// Tell a screen reader that a state of `widget` (or of its painted element `item`) changed
// (checked, selected...), that its value changed, or that a painted element got the focus.
void notifyAccessibleState(QWidget* widget, QAccessible::State changed, int item = -1);
// Tell a screen reader that `widget` (a tab, a page's entry in a list) was selected or let go:
// a reader hears a selection only from this event, not from a state change.
void notifyAccessibleSelection(QWidget* widget, bool selected);
// Tells a screen reader that the name of `widget` changed, when it did: a name it was told
// already, or the name of a view not shown that it was told nothing of, is not said.
void notifyAccessibleName(QWidget* widget);
// Tells a screen reader what a shown notice (a view of the Notification role) says now: its new
// name, then the notice appearing again, so the reader says it once.
void announceShownMessage(QWidget* view);
void notifyAccessibleValue(QWidget* widget);
void notifyAccessibleFocus(QWidget* widget, int item = -1, int part = -1);

// What a screen reader hears of an event Qt sends on its own. Qt names the view the focus
// moves to (and, when a view lets go of the focus, that view again): a view of painted
// elements is heard as the element the keyboard is on in it, said once; a view that no longer
// holds the focus is not heard; while a FocusAnnouncementHold lives the focus is not heard at
// all. Once the keyboard has left the application's windows or gone to the menu bar, the view
// it comes back to is heard again. Every event then goes on as sendAccessibleEvent sends it, so
// Qt's name and description changes, which it sends changed or not, are heard only when new.
// Qt's events come through here whenever a screen reader listens; tests hand it the events Qt
// would send.
void deliverToolkitEvent(QAccessibleEvent* event);

// Keeps the focus announcements back while it lives: a change that moves the keyboard more
// than once on its way (a task's row acted on, the list refilled under it, the focus put back
// on it) is heard once, where the focus rests when the last hold ends, and only if the focus
// moved or the element it rests on was made anew. Holds nest.
class FocusAnnouncementHold {
public:
    FocusAnnouncementHold();
    ~FocusAnnouncementHold();
    FocusAnnouncementHold(const FocusAnnouncementHold&) = delete;
    FocusAnnouncementHold& operator=(const FocusAnnouncementHold&) = delete;
};

// A button label that says what it acts on, for buttons that repeat one label: "Edit Buy
// milk", "Authorize & Install Claude Code". The target is always said, whatever its words: a
// task titled "e" has "Delete e".
QString actionOn(const QString& action, const QString& target);

} // namespace vellomark::ui
