#include "UI/PopupButtonAccessibility.h"

#include "UI/Accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace vellomark::ui {

namespace {

QSet<const QObject*>& namedPopups()
{
    static QSet<const QObject*> popups;
    return popups;
}

// A pop-up button as a screen reader hears it: a combo box named after what it sets, whose
// value is the option shown, with the list it drops down as its one child.
class NamedPopupAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NamedPopupAccessible(QComboBox* popup) : QAccessibleWidget(popup, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        const QComboBox* popup = box();
        switch (t) {
        case QAccessible::Name:
            return popup->accessibleName().isEmpty() ? popup->currentText() : popup->accessibleName();
        case QAccessible::Value:
            return popup->currentText();
        case QAccessible::Description:
            // What it sets, when it says more; the option shown is the value, not a description.
            return popup->accessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = box()->view() != nullptr && box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    int childCount() const override { return box()->view() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (index != 0 || box()->view() == nullptr) {
            return nullptr;
        }
        // The list is read as the box's, open or closed: named after it.
        namePopupList(box());
        return QAccessible::queryAccessibleInterface(box()->view());
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr && box()->view() != nullptr && child->object() == box()->view() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (box()->isEnabled()) {
            names.prepend(QAccessibleActionInterface::pressAction());
            names.prepend(QAccessibleActionInterface::showMenuAction());
        }
        return names;
    }
    void doAction(const QString& name) override
    {
        if ((name == QAccessibleActionInterface::showMenuAction() ||
             name == QAccessibleActionInterface::pressAction()) &&
            box()->isEnabled()) {
            box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }

    // The option shown, as read-only text: what a screen reader reads as the box's content.
    QString text(int startOffset, int endOffset) const override
    {
        const QString shown = box()->currentText();
        startOffset = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
        endOffset = std::clamp(endOffset, startOffset, static_cast<int>(shown.size()));
        return shown.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(box()->currentText().size()); }
    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* namedPopupFactory(const QString&, QObject* object)
{
    if (object == nullptr || !namedPopups().contains(object)) {
        return nullptr;
    }
    return new NamedPopupAccessible(static_cast<QComboBox*>(object));
}

} // namespace

void namePopupByWhatItSets(QComboBox* popup)
{
    if (popup == nullptr) {
        return;
    }
    static const bool installed = [] {
        QAccessible::installFactory(namedPopupFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (namedPopups().contains(popup)) {
        return;
    }
    namedPopups().insert(popup);
    QObject::connect(popup, &QObject::destroyed, [popup] { namedPopups().remove(popup); });
    // An interface Qt made for the pop-up before this (from its class) gives way, unless a
    // screen reader may already hold it.
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(popup);
    if (current != nullptr && dynamic_cast<NamedPopupAccessible*>(current) == nullptr &&
        (!QAccessible::isActive() || !popup->isVisible())) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
    // The option shown is the value: a screen reader hears it change, and finds it as the
    // selected row of the closed list.
    QObject::connect(popup, &QComboBox::currentIndexChanged, popup, [guarded = QPointer<QComboBox>(popup)] {
        if (guarded == nullptr) {
            return;
        }
        settleClosedPopupList(guarded);
        if (ui::accessibleEventsWanted()) {
            QAccessibleValueChangeEvent event(guarded, guarded->currentText());
            ui::sendAccessibleEvent(&event);
        }
    });
    settleClosedPopupList(popup);
}

void namePopupList(QComboBox* popup)
{
    QAbstractItemView* list = popup != nullptr ? popup->view() : nullptr;
    if (list == nullptr) {
        return;
    }
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(popup);
    const QString name = box != nullptr ? box->text(QAccessible::Name) : popup->accessibleName();
    for (QWidget* part : {static_cast<QWidget*>(list), list->window()}) {
        if (part != popup->window() && part->accessibleName() != name) {
            part->setAccessibleName(name);
        }
    }
}

void settleClosedPopupList(QComboBox* popup)
{
    QAbstractItemView* list = popup != nullptr ? popup->view() : nullptr;
    if (list == nullptr || list->isVisible() || list->selectionModel() == nullptr) {
        return;
    }
    // The list's selection is told to a screen reader: under the box's name.
    namePopupList(popup);
    QItemSelectionModel* rows = list->selectionModel();
    rows->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    const QModelIndex shown =
        popup->currentIndex() >= 0
            ? popup->model()->index(popup->currentIndex(), popup->modelColumn(), popup->rootModelIndex())
            : QModelIndex();
    if (!shown.isValid()) {
        rows->clearSelection();
    } else if (!rows->isSelected(shown) || rows->selectedIndexes().size() != 1) {
        rows->select(shown, QItemSelectionModel::ClearAndSelect);
    }
}

} // namespace vellomark::ui
