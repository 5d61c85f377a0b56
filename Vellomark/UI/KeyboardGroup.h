#pragma once

#include "UI/FocusRing.h"
#include "UI/LanguageSource.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace vellomark::ui {

// Buttons that work as one keyboard stop (a sidebar, a row of tabs): Tab reaches the selected
// one only, the arrow keys along `orientation` and Home/End move the focus between them, and
// Space, Return or Enter press the focused one. A screen reader hears a named tab list whose
// tabs say which is selected.
class KeyboardGroup : public QObject {
    Q_OBJECT
public:
    KeyboardGroup(QWidget* container, Qt::Orientation orientation, TextProvider name,
                  LanguageSource& source = LanguageSource::shared());

    // The members in their order, each with the focus ring of `shape`.
    void setMembers(const QList<QAbstractButton*>& members, const RingShape& shape);
    QList<QAbstractButton*> members() const;
    // Whether a member is the selected one (the page or tab shown).
    void setSelection(std::function<bool(const QAbstractButton*)> isSelected);
    // Call when the selection changed: the Tab stop moves to the selected member and a screen
    // reader hears the change.
    void selectionChanged();
    // The member Tab reaches.
    QAbstractButton* tabStop() const;

    // Marks the members of every group (read by checks of the focus chain).
    static bool isGroupMember(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTabStop(QAbstractButton* member);
    QAbstractButton* selectedMember() const;
    bool isSelected(const QAbstractButton* member) const;

    QWidget* container_;
    Qt::Orientation orientation_;
    QList<QPointer<QAbstractButton>> members_;
    QPointer<QAbstractButton> tabStop_;
    std::function<bool(const QAbstractButton*)> isSelected_;
};

} // namespace vellomark::ui
