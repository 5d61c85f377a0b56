#include "UI/Accessibility.h"

#include "UI/KeyboardButton.h"
#include "UI/PopupButtonAccessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace vellomark::ui {

namespace {

struct Entry {
    AccessibleTraits traits;
    QHash<quint64, QAccessible::Id> items;
    int focusedItem = -1;
    int focusedPart = -1;
};

QHash<const QWidget*, Entry>& registry()
{
    static QHash<const QWidget*, Entry> entries;
    return entries;
}

const Entry* entryOf(const QWidget* widget)
{
    const auto it = registry().constFind(widget);
    return it == registry().constEnd() ? nullptr : &it.value();
}

// What a screen reader was last told has the focus, and the holds that keep it from being told.
struct FocusAnnouncements {
    int holds = 0;
    // A focus change (or the remaking of the element the focus is on) was kept back by a hold.
    bool withheld = false;
    // The view last said to have the focus, and its painted element (0: the view itself).
    QPointer<QWidget> owner;
    QAccessible::Id element = 0;
};

FocusAnnouncements& focusAnnouncements()
{
    static FocusAnnouncements state;
    return state;
}

quint64 itemKey(int item, int part)
{
    return (static_cast<quint64>(static_cast<quint32>(item)) << 32) | static_cast<quint32>(part);
}

int itemCountOf(const Entry& entry)
{
    return entry.traits.itemCount && entry.traits.item ? std::max(0, entry.traits.itemCount()) : 0;
}

int partCountOf(const Entry& entry, int item)
{
    return entry.traits.partCount ? std::max(0, entry.traits.partCount(item)) : 0;
}

QStringList pressActions(bool checkable)
{
    QStringList names{QAccessibleActionInterface::pressAction()};
    if (checkable) {
        names << QAccessibleActionInterface::toggleAction();
    }
    return names;
}

// Whether the keyboard is on `widget` itself. QWidget::hasFocus() is also true for every view
// whose focus goes to another (a scroll area's viewport, a field's frame): a screen reader would
// hear all of them as focused at once.
bool holdsFocus(const QWidget* widget)
{
    return widget != nullptr && QApplication::focusWidget() == widget;
}

// A tool tip as a screen reader should hear it: plain text, never the markup that makes Qt
// show it literally.
QString plainDescription(const QString& toolTip)
{
    return Qt::mightBeRichText(toolTip) ? QTextDocumentFragment::fromHtml(toolTip).toPlainText().trimmed()
                                        : toolTip;
}

QString describedBy(const QWidget* widget)
{
    return !widget->accessibleDescription().isEmpty() ? widget->accessibleDescription()
                                                      : plainDescription(widget->toolTip());
}

// The child views of `iface` a screen reader is shown: those Qt lists, less the hidden ones (a
// button a row does not offer now, a page not shown), which would be read as if they were there.
QList<QAccessibleInterface*> shownChildViews(const QAccessibleWidget* iface)
{
    QList<QAccessibleInterface*> shown;
    const int count = iface->QAccessibleWidget::childCount();
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface* each = iface->QAccessibleWidget::child(i);
        QObject* object = each != nullptr ? each->object() : nullptr;
        if (each == nullptr ||
            (object != nullptr && object->isWidgetType() && static_cast<QWidget*>(object)->isHidden())) {
            continue;
        }
        shown << each;
    }
    return shown;
}

// A painted element of a registered view, or a part of one.
class KitItem final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    KitItem(QWidget* owner, int item, int part) : owner_(owner), item_(item), part_(part) {}

    bool isValid() const override
    {
        const Entry* entry = entryOf(owner_);
        return owner_ != nullptr && entry != nullptr && item_ < itemCountOf(*entry) &&
               (part_ < 0 || part_ < partCountOf(*entry, item_));
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return owner_ != nullptr ? owner_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* part = child(i);
            if (part != nullptr && part->rect().contains(x, y)) {
                return part;
            }
        }
        return nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return part_ >= 0 ? accessibleItem(owner_, item_)
                          : QAccessible::queryAccessibleInterface(owner_.data());
    }
    QAccessibleInterface* child(int index) const override
    {
        return part_ < 0 && index >= 0 && index < childCount() ? accessibleItem(owner_, item_, index)
                                                               : nullptr;
    }
    int childCount() const override
    {
        const Entry* entry = entryOf(owner_);
        return part_ < 0 && entry != nullptr ? partCountOf(*entry, item_) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* item = dynamic_cast<const KitItem*>(child);
        return item != nullptr && item->owner_ == owner_ && item->item_ == item_ && part_ < 0 ? item->part_
                                                                                              : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        const AccessibleItem d = data();
        switch (t) {
        case QAccessible::Name:
            return d.name;
        case QAccessible::Description:
            return d.description;
        case QAccessible::Value:
            return d.value;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (owner_ == nullptr) {
            return {};
        }
        const QRect r = data().rect;
        return {owner_->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return data().role; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (owner_ == nullptr) {
            s.invalid = true;
            return s;
        }
        const AccessibleItem d = data();
        s.disabled = !d.enabled || !owner_->isEnabled();
        s.invisible = !owner_->isVisible();
        s.offscreen = !owner_->visibleRegion().intersects(d.rect);
        s.focusable = d.pressable || d.focused;
        s.focused = d.focused && holdsFocus(owner_);
        s.checkable = d.checkable;
        s.checked = d.checked;
        s.selectable = d.selectable;
        s.selected = d.selected;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override
    {
        const AccessibleItem d = data();
        return d.pressable && d.enabled ? pressActions(d.checkable) : QStringList();
    }
    void doAction(const QString& name) override
    {
        const Entry* entry = entryOf(owner_);
        if (entry != nullptr && entry->traits.activate && actionNames().contains(name)) {
            const auto activate = entry->traits.activate; // the action may change the registry
            activate(item_, part_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QWidget* owner() const { return owner_; }
    int item() const { return item_; }
    int part() const { return part_; }

private:
    AccessibleItem data() const
    {
        const Entry* entry = entryOf(owner_);
        return entry != nullptr && isValid() ? entry->traits.item(item_, part_) : AccessibleItem{};
    }

    QPointer<QWidget> owner_;
    int item_;
    int part_;
};

// The interface of a registered view.
class KitAccessible final : public QAccessibleWidget {
public:
    KitAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::Role role() const override
    {
        const Entry* entry = entry_();
        return entry != nullptr ? entry->traits.role : QAccessibleWidget::role();
    }
    QString text(QAccessible::Text t) const override
    {
        const Entry* entry = entry_();
        if (entry == nullptr) {
            return QAccessibleWidget::text(t);
        }
        const AccessibleTraits& traits = entry->traits;
        switch (t) {
        case QAccessible::Name: {
            if (traits.name) {
                return traits.name();
            }
            if (!widget()->accessibleName().isEmpty()) {
                return widget()->accessibleName();
            }
            if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
                return button->text();
            }
            return QAccessibleWidget::text(t);
        }
        case QAccessible::Description:
            return traits.description ? traits.description() : describedBy(widget());
        case QAccessible::Value:
            return traits.value ? traits.value() : QAccessibleWidget::text(t);
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const Entry* entry = entry_();
        if (entry == nullptr) {
            return s;
        }
        const AccessibleTraits& traits = entry->traits;
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (traits.checked) {
            s.checkable = true;
            s.checked = traits.checked();
        } else if (button != nullptr && button->isCheckable()) {
            s.checkable = true;
            s.checked = button->isChecked();
        }
        if (traits.selected) {
            s.selectable = true;
            s.selected = traits.selected();
        }
        if (button != nullptr) {
            s.pressed = button->isDown();
            // A button held under the focus while it takes no input reads as unavailable.
            s.disabled = s.disabled || !isButtonAvailable(button);
        }
        // One focused object: the view, or the painted element the keyboard is on in it.
        s.focused = holdsFocus(widget()) && focusedItem(*entry) == nullptr;
        s.readOnly = traits.readOnly;
        s.modal = traits.modal;
        return s;
    }
    int childCount() const override
    {
        const Entry* entry = entry_();
        if (entry == nullptr) {
            return QAccessibleWidget::childCount();
        }
        if (exclusive(*entry) != nullptr) {
            return 1;
        }
        return static_cast<int>(shownChildViews(this).size()) + itemCountOf(*entry);
    }
    QAccessibleInterface* child(int index) const override
    {
        const Entry* entry = entry_();
        if (entry == nullptr) {
            return QAccessibleWidget::child(index);
        }
        if (index < 0) {
            return nullptr;
        }
        if (QWidget* only = exclusive(*entry)) {
            return index == 0 ? QAccessible::queryAccessibleInterface(only) : nullptr;
        }
        const QList<QAccessibleInterface*> views = shownChildViews(this);
        if (index < views.size()) {
            return views.at(index);
        }
        const int item = index - static_cast<int>(views.size());
        return item < itemCountOf(*entry) ? accessibleItem(widget(), item) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const Entry* entry = entry_();
        if (entry == nullptr || child == nullptr) {
            return QAccessibleWidget::indexOfChild(child);
        }
        if (QWidget* only = exclusive(*entry)) {
            return child->object() == only ? 0 : -1;
        }
        const QList<QAccessibleInterface*> views = shownChildViews(this);
        if (const auto* item = dynamic_cast<const KitItem*>(child)) {
            return item->owner() == widget() && item->part() < 0
                       ? static_cast<int>(views.size()) + item->item()
                       : -1;
        }
        return static_cast<int>(views.indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* focusChild() const override
    {
        const Entry* entry = entry_();
        if (entry != nullptr) {
            if (QAccessibleInterface* item = focusedItem(*entry)) {
                return item;
            }
        }
        return QAccessibleWidget::focusChild();
    }
    QStringList actionNames() const override
    {
        const Entry* entry = entry_();
        QStringList names = QAccessibleWidget::actionNames();
        if (entry != nullptr && !entry->traits.readOnly && !state().disabled &&
            (entry->traits.press || qobject_cast<QAbstractButton*>(widget()) != nullptr)) {
            names = pressActions(state().checkable) + names;
        }
        return names;
    }
    void doAction(const QString& name) override
    {
        const Entry* entry = entry_();
        if (entry != nullptr && name != QAccessibleActionInterface::setFocusAction() &&
            actionNames().contains(name)) {
            if (entry->traits.press) {
                const auto press = entry->traits.press;
                press();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
                button->click();
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    const Entry* entry_() const { return entryOf(widget()); }
    QAccessibleInterface* focusedItem(const Entry& entry) const
    {
        if (!holdsFocus(widget()) || entry.focusedItem < 0 || entry.focusedItem >= itemCountOf(entry)) {
            return nullptr;
        }
        QAccessibleInterface* item = accessibleItem(widget(), entry.focusedItem, entry.focusedPart);
        return item != nullptr && item->state().focused ? item : nullptr;
    }
    static QWidget* exclusive(const Entry& entry)
    {
        return entry.traits.exclusiveChild ? entry.traits.exclusiveChild() : nullptr;
    }
};

// A view with no interface of its own class (a container, a scroll area's viewport, a field's
// frame): Qt's plain one, but focused only while the keyboard is on the view itself, and with
// its tool tip as plain text. One that is a window of its own (the settings window) is a window,
// named by its title, not a filler inside one.
class PlainViewAccessible final : public QAccessibleWidget {
public:
    explicit PlainViewAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override
    {
        return widget()->isWindow() ? QAccessible::Window : QAccessibleWidget::role();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = holdsFocus(widget());
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Description ? describedBy(widget()) : QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(shownChildViews(this).size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> views = shownChildViews(this);
        return index >= 0 && index < views.size() ? views.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return static_cast<int>(shownChildViews(this).indexOf(const_cast<QAccessibleInterface*>(child)));
    }
};

QAccessibleInterface* kitFactory(const QString& className, QObject* object)
{
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (const Entry* entry = entryOf(widget)) {
        return new KitAccessible(widget, entry->traits.role);
    }
    // Asked for a plain QWidget only when no class between the view's own and QWidget has an
    // interface of its own.
    return className == QLatin1String("QWidget") ? new PlainViewAccessible(widget) : nullptr;
}

// A pop-up list speaks as part of its box: open, it and its window are named after the box;
// closed, no row of it says it has the focus (Qt keeps the row the keyboard was on, and reports
// it as focused while the list is hidden) and the chosen option is its selected row. The box
// reads that row to learn what was chosen after it has hidden the list, so the list is put in
// order only once the choice has been taken.
class PopupListRepair final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType() ||
            !static_cast<QWidget*>(watched)->isWindow()) {
            return false;
        }
        auto* popup = qobject_cast<QComboBox*>(watched->parent());
        if (popup == nullptr) {
            return false;
        }
        if (type == QEvent::Show) {
            namePopupList(popup);
        } else {
            QMetaObject::invokeMethod(
                watched,
                [popup = QPointer<QComboBox>(popup)] {
                    if (popup != nullptr) {
                        settleClosedPopupList(popup);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

// Qt's own events, while a screen reader listens.
void onToolkitEvent(QAccessibleEvent* event)
{
    // Qt has already applied a table's change to the table's interface; the platform's bridge
    // makes nothing of it, and handing it on would apply it twice.
    if (event->type() == QAccessible::TableModelChanged) {
        return;
    }
    deliverToolkitEvent(event);
}

// Whether `widget` is the menu bar or one of its menus: they tell a screen reader of their own
// items, and the reader is there while they have the keyboard.
bool isMenu(const QWidget* widget)
{
    return widget != nullptr && (widget->inherits("QMenuBar") || widget->inherits("QMenu"));
}

// Once the keyboard has left the application's windows, or gone to the menu bar, a screen reader
// is somewhere else: the view that gets the focus back is told again, as every application tells
// where the focus is when its window becomes active or its menus close.
void forgetToldFocusWhenItLeaves(QWidget*, QWidget* now)
{
    if (now == nullptr || isMenu(now)) {
        FocusAnnouncements& state = focusAnnouncements();
        state.owner = nullptr;
        state.element = 0;
    }
}

// A menu opened with the pointer closes without the focus ever leaving its view, while a screen
// reader was told of the menu's items: the view is told once the menu has closed, unless Qt
// told it as the keyboard came back.
class MenuCloseFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Hide || !watched->isWidgetType() ||
            !static_cast<QWidget*>(watched)->isWindow() || !isMenu(static_cast<QWidget*>(watched))) {
            return false;
        }
        QMetaObject::invokeMethod(this, &tellFocusAfterMenu, Qt::QueuedConnection);
        return false;
    }

private:
    static void tellFocusAfterMenu();
};

// Qt's scroll bars have no name of their own: a screen reader hears which way each one scrolls,
// in the interface language.
class ScrollBarNames final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* bar = qobject_cast<QScrollBar*>(watched);
                bar != nullptr && bar->accessibleName().isEmpty()) {
                setAccessibleText(bar, [bar](const AppCopy& copy) {
                    return bar->orientation() == Qt::Vertical
                               ? copy.pick("Vertical scroll bar", "垂直滚动条")
                               : copy.pick("Horizontal scroll bar", "水平滚动条");
                });
            }
        }
        return false;
    }
};

void installKit()
{
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        QAccessible::installUpdateHandler(onToolkitEvent);
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            app->installEventFilter(new PopupListRepair(app));
            QObject::connect(app, &QApplication::focusChanged, app, &forgetToldFocusWhenItLeaves);
            app->installEventFilter(new MenuCloseFocus(app));
            app->installEventFilter(new ScrollBarNames(app));
        }
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void setAccessibleText(QWidget* widget, TextProvider name, TextProvider description, LanguageSource& source)
{
    if (widget == nullptr || !name) {
        return;
    }
    applyLanguage(
        widget,
        [widget, name = std::move(name), description = std::move(description)](const AppCopy& copy) {
            widget->setAccessibleName(name(copy));
            if (description) {
                widget->setAccessibleDescription(description(copy));
            }
        },
        source);
}

void exposeText(QWidget* widget, std::function<QString()> text, QAccessible::Role role)
{
    AccessibleTraits traits;
    traits.role = role;
    traits.name = std::move(text);
    traits.readOnly = true;
    setAccessibleTraits(widget, std::move(traits));
}

void setAccessibleTraits(QWidget* widget, AccessibleTraits traits)
{
    if (widget == nullptr) {
        return;
    }
    installKit();
    const bool known = registry().contains(widget);
    resetAccessibleItems(widget);
    registry()[widget].traits = std::move(traits);
    if (!known) {
        QObject::connect(widget, &QObject::destroyed, [widget] {
            resetAccessibleItems(widget);
            registry().remove(widget);
        });
    }
    // Qt keeps the first interface made for a view: one made before the registration (by
    // the view's class) gives way to the kit's, unless a screen reader may already hold it
    // (the view is shown while accessibility is on).
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(widget);
    if (current != nullptr && dynamic_cast<KitAccessible*>(current) == nullptr &&
        (!QAccessible::isActive() || !widget->isVisible())) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
}

bool hasAccessibleTraits(const QWidget* widget)
{
    return entryOf(widget) != nullptr;
}

QAccessibleInterface* accessibleItem(QWidget* widget, int item, int part)
{
    const auto it = registry().find(widget);
    if (it == registry().end() || item < 0 || item >= itemCountOf(*it) ||
        (part >= 0 && part >= partCountOf(*it, item))) {
        return nullptr;
    }
    const quint64 key = itemKey(item, part);
    if (const auto found = it->items.constFind(key); found != it->items.constEnd()) {
        if (QAccessibleInterface* iface = QAccessible::accessibleInterface(found.value())) {
            return iface;
        }
    }
    auto* iface = new KitItem(widget, item, std::max(-1, part));
    it->items.insert(key, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

void resetAccessibleItems(QWidget* widget)
{
    const auto it = registry().find(widget);
    if (it == registry().end()) {
        return;
    }
    FocusAnnouncements& state = focusAnnouncements();
    if (state.owner == widget) {
        // The ids of the elements go, and may be given to others.
        state.owner = nullptr;
        state.element = 0;
    }
    // The element the focus rests on is made anew: heard again when the hold ends.
    if (state.holds > 0 && holdsFocus(widget)) {
        state.withheld = true;
    }
    const QHash<quint64, QAccessible::Id> items = std::exchange(it->items, {});
    for (const QAccessible::Id id : items) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

namespace {

AccessibleEventObserver& eventObserver()
{
    static AccessibleEventObserver observer;
    return observer;
}

// Hands `event` to the platform's bridge, past the kit's own handler of Qt's events.
void toPlatform(QAccessibleEvent* event)
{
    const QAccessible::UpdateHandler kit = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(kit);
}

// The painted element the keyboard is on in `widget`, while the widget holds the focus.
QAccessibleInterface* focusedElement(QWidget* widget)
{
    const Entry* entry = entryOf(widget);
    if (entry == nullptr || !holdsFocus(widget) || entry->focusedItem < 0) {
        return nullptr;
    }
    QAccessibleInterface* item = accessibleItem(widget, entry->focusedItem, entry->focusedPart);
    return item != nullptr && item->state().focused ? item : nullptr;
}

// Tells a screen reader that `element` of `widget` (or, without one, the widget) has the focus.
void sendFocus(QWidget* widget, QAccessibleInterface* element)
{
    FocusAnnouncements& state = focusAnnouncements();
    state.owner = widget;
    state.element = element != nullptr ? QAccessible::uniqueId(element) : 0;
    if (element != nullptr) {
        QAccessibleEvent event(element, QAccessible::Focus);
        sendAccessibleEvent(&event);
    } else {
        QAccessibleEvent event(widget, QAccessible::Focus);
        sendAccessibleEvent(&event);
    }
}

void MenuCloseFocus::tellFocusAfterMenu()
{
    QWidget* focus = QApplication::focusWidget();
    const FocusAnnouncements& state = focusAnnouncements();
    if (focus == nullptr || isMenu(focus) || QApplication::activePopupWidget() != nullptr ||
        !focus->isActiveWindow() || state.holds > 0 || state.owner != nullptr || !accessibleEventsWanted()) {
        return;
    }
    sendFocus(focus, focusedElement(focus));
}

// What a screen reader last had of each view it was told anything of: its name and description.
struct ToldTexts {
    QString name;
    QString description;
};

QHash<const QObject*, ToldTexts>& toldTexts()
{
    static QHash<const QObject*, ToldTexts> told;
    return told;
}

QWidget* eventWidget(QAccessibleEvent* event)
{
    QObject* object = event->object();
    return event->child() < 0 && object != nullptr && object->isWidgetType() ? static_cast<QWidget*>(object)
                                                                             : nullptr;
}

ToldTexts textsOf(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface != nullptr ? ToldTexts{iface->text(QAccessible::Name), iface->text(QAccessible::Description)}
                            : ToldTexts{};
}

void rememberTold(QWidget* widget)
{
    auto& told = toldTexts();
    if (!told.contains(widget)) {
        QObject::connect(widget, &QObject::destroyed, [widget] { toldTexts().remove(widget); });
    }
    told.insert(widget, textsOf(widget));
}

// Whether a change of the name of `widget` is news to a screen reader: a name it was told
// already is not, nor is any name of a view not shown that the reader was told nothing of (it
// asks for the name when the view appears). A view the reader heard of keeps being told, shown
// or not: the reader remembers the name it had, and would say that one.
bool nameChangeIsNews(QWidget* widget)
{
    const auto told = toldTexts().constFind(widget);
    if (told == toldTexts().constEnd()) {
        return widget->isVisible();
    }
    return told->name != textsOf(widget).name;
}

// Whether the view or painted element `event` is about is out of sight: a view not shown (on a
// pane not shown, in a window not open, or being destroyed), or an element of one.
bool aboutHiddenView(QAccessibleEvent* event)
{
    if (QObject* object = event->object()) {
        // A view, or a row of one (an item of a pop-up's list).
        return object->isWidgetType() && !static_cast<QWidget*>(object)->isVisible();
    }
    QAccessibleInterface* iface = event->accessibleInterface();
    return iface != nullptr && iface->state().invisible;
}

// Whether a screen reader is to hear `event`. Of a view out of sight it hears only that the view
// went (hidden, with what is inside it, or destroyed; a dialog or menu ended) and a new name of a
// view it was told of; a description it was told already is not said again.
bool isNews(QAccessibleEvent* event)
{
    QWidget* widget = eventWidget(event);
    switch (event->type()) {
    case QAccessible::ObjectHide:
        // Qt tells of every view inside one that hides, before that one: the reader hears the
        // one, and the views inside it leave its tree with it.
        return widget == nullptr || widget->isWindow() || widget->parentWidget() == nullptr ||
               widget->parentWidget()->isVisible();
    case QAccessible::ObjectDestroyed:
    case QAccessible::DialogEnd:
    case QAccessible::PopupMenuEnd:
        return true;
    case QAccessible::NameChanged:
        return widget != nullptr ? nameChangeIsNews(widget) : !aboutHiddenView(event);
    case QAccessible::DescriptionChanged:
        if (widget != nullptr && widget->isVisible()) {
            const auto told = toldTexts().constFind(widget);
            return told == toldTexts().constEnd() || told->description != textsOf(widget).description;
        }
        return !aboutHiddenView(event);
    default:
        return !aboutHiddenView(event);
    }
}

void toObserverAndPlatform(QAccessibleEvent* event)
{
    if (const AccessibleEventObserver& observer = eventObserver()) {
        observer(event);
    }
    toPlatform(event);
}

} // namespace

void sendAccessibleEvent(QAccessibleEvent* event)
{
    if (!isNews(event)) {
        return;
    }
    // A reader told anything of a view (its name changing, its appearing, the focus, a state)
    // may have read and kept its name and description.
    if (QWidget* widget = eventWidget(event)) {
        if (event->type() == QAccessible::ObjectDestroyed) {
            toldTexts().remove(widget);
        } else {
            if (event->type() == QAccessible::ObjectShow) {
                // What changed while the view was out of sight is told as it comes back.
                const auto told = toldTexts().constFind(widget);
                if (told != toldTexts().constEnd() && told->description != textsOf(widget).description) {
                    QAccessibleEvent described(widget, QAccessible::DescriptionChanged);
                    toObserverAndPlatform(&described);
                }
            }
            rememberTold(widget);
        }
    }
    toObserverAndPlatform(event);
}

void deliverToolkitEvent(QAccessibleEvent* event)
{
    if (event == nullptr) {
        return;
    }
    QObject* object = event->object();
    if (event->type() == QAccessible::Focus && object != nullptr && object->isWidgetType() &&
        isMenu(static_cast<QWidget*>(object))) {
        // The reader is on a menu's item now.
        FocusAnnouncements& state = focusAnnouncements();
        state.owner = nullptr;
        state.element = 0;
    } else if (event->type() == QAccessible::Focus && event->child() < 0 && object != nullptr &&
               object->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(object);
        FocusAnnouncements& state = focusAnnouncements();
        // Qt names a view once more as it lets go of the focus: nothing has it now.
        if (!holdsFocus(widget)) {
            return;
        }
        if (state.holds > 0) {
            state.withheld = true;
            return;
        }
        QAccessibleInterface* element = focusedElement(widget);
        const QAccessible::Id id = element != nullptr ? QAccessible::uniqueId(element) : 0;
        // The view of painted elements has told it already, as it took the focus.
        if (state.owner == widget && state.element == id) {
            return;
        }
        if (element != nullptr) {
            sendFocus(widget, element);
            return;
        }
        state.owner = widget;
        state.element = 0;
    }
    sendAccessibleEvent(event);
}

FocusAnnouncementHold::FocusAnnouncementHold()
{
    ++focusAnnouncements().holds;
}

FocusAnnouncementHold::~FocusAnnouncementHold()
{
    FocusAnnouncements& state = focusAnnouncements();
    if (--state.holds > 0 || !std::exchange(state.withheld, false) || !accessibleEventsWanted()) {
        return;
    }
    if (QWidget* focus = QApplication::focusWidget()) {
        sendFocus(focus, focusedElement(focus));
    }
}

bool accessibleEventsWanted()
{
    return QAccessible::isActive() || static_cast<bool>(eventObserver());
}

void setAccessibleEventObserver(AccessibleEventObserver observer)
{
    eventObserver() = std::move(observer);
}

void notifyAccessibleState(QWidget* widget, QAccessible::State changed, int item)
{
    if (widget == nullptr || !accessibleEventsWanted()) {
        return;
    }
    if (item < 0) {
        QAccessibleStateChangeEvent event(widget, changed);
        sendAccessibleEvent(&event);
    } else if (QAccessibleInterface* element = accessibleItem(widget, item)) {
        QAccessibleStateChangeEvent event(element, changed);
        sendAccessibleEvent(&event);
    }
}

void notifyAccessibleSelection(QWidget* widget, bool selected)
{
    if (widget == nullptr || !accessibleEventsWanted()) {
        return;
    }
    QAccessibleEvent event(widget, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    sendAccessibleEvent(&event);
}

void notifyAccessibleValue(QWidget* widget)
{
    if (widget == nullptr || !accessibleEventsWanted()) {
        return;
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QAccessibleValueChangeEvent event(widget, iface != nullptr ? iface->text(QAccessible::Value) : QString());
    sendAccessibleEvent(&event);
}

void notifyAccessibleName(QWidget* widget)
{
    if (widget == nullptr || !accessibleEventsWanted() || !nameChangeIsNews(widget)) {
        return;
    }
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    sendAccessibleEvent(&event);
}

void announceShownMessage(QWidget* view)
{
    if (view == nullptr || !accessibleEventsWanted()) {
        return;
    }
    notifyAccessibleName(view);
    if (view->isVisible()) {
        QAccessibleEvent shown(view, QAccessible::ObjectShow);
        sendAccessibleEvent(&shown);
    }
}

void notifyAccessibleFocus(QWidget* widget, int item, int part)
{
    if (widget == nullptr) {
        return;
    }
    if (auto it = registry().find(widget); it != registry().end()) {
        it->focusedItem = item;
        it->focusedPart = part;
    }
    if (!accessibleEventsWanted() || !widget->hasFocus()) {
        return;
    }
    FocusAnnouncements& state = focusAnnouncements();
    if (state.holds > 0) {
        state.withheld = true;
        return;
    }
    sendFocus(widget, item >= 0 ? accessibleItem(widget, item, part) : nullptr);
}

QString actionOn(const QString& action, const QString& target)
{
    return target.isEmpty() ? action : QStringLiteral("%1 %2").arg(action, target);
}

} // namespace vellomark::ui
