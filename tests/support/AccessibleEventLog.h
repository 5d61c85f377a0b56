#pragma once

#include "UI/Accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vellomark::test {

// What a screen reader is told while the log lives: every accessibility event the views send,
// with the role and name of its element at the moment it was sent. Qt sends its own focus
// events (the focus moving between views) only to a screen reader, and off screen none can be
// turned on: the log hands the kit each one Qt would send as the focus moves, so what the kit
// makes of them is in it too. One log at a time.
class AccessibleEventLog {
public:
    struct Entry {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QString description;
        // The element as a screen reader knows it.
        QAccessible::Id id = 0;
        // The view the event is about was shown in its window when it was sent.
        bool shown = true;
        // The element still exists (a reader asking about it would find it).
        bool exists() const { return id != 0 && QAccessible::accessibleInterface(id) != nullptr; }
    };

    AccessibleEventLog()
    {
        current() = this;
        ui::setAccessibleEventObserver(&record);
        if (!QAccessible::isActive()) {
            focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, &toolkitFocus);
        }
    }
    ~AccessibleEventLog()
    {
        QObject::disconnect(focusWatch_);
        ui::setAccessibleEventObserver({});
        current() = nullptr;
    }
    AccessibleEventLog(const AccessibleEventLog&) = delete;
    AccessibleEventLog& operator=(const AccessibleEventLog&) = delete;

    const QList<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    // The events of one type, in order.
    QList<Entry> of(QAccessible::Event type) const
    {
        QList<Entry> found;
        for (const Entry& entry : entries_) {
            if (entry.type == type) {
                found << entry;
            }
        }
        return found;
    }

    // The names of the elements the focus events named, in order; the log is emptied.
    QStringList takeFocusNames()
    {
        QStringList names;
        for (const Entry& entry : of(QAccessible::Focus)) {
            names << entry.name;
        }
        clear();
        return names;
    }

    // The names told again, unchanged, to an element that was told them already (by a name
    // change, its appearing or the focus): each a name change a screen reader would repeat.
    QStringList namesToldAgain() const { return toldAgain(QAccessible::NameChanged, &Entry::name); }
    // The descriptions told again, unchanged, in the same way.
    QStringList descriptionsToldAgain() const
    {
        return toldAgain(QAccessible::DescriptionChanged, &Entry::description);
    }

    // One line per event, for a failure's message.
    static QString describe(const QList<Entry>& entries)
    {
        QStringList lines;
        for (const Entry& entry : entries) {
            lines << QStringLiteral("%1 role %2 \"%3\" (%4)%5%6")
                         .arg(static_cast<int>(entry.type), 0, 16)
                         .arg(static_cast<int>(entry.role), 0, 16)
                         .arg(entry.name, entry.description)
                         .arg(entry.shown ? QString() : QStringLiteral(" hidden"))
                         .arg(entry.exists() ? QString() : QStringLiteral(" gone"));
        }
        return lines.join(QLatin1Char('\n'));
    }

private:
    QStringList toldAgain(QAccessible::Event change, QString Entry::*text) const
    {
        QHash<QAccessible::Id, QString> told;
        QStringList again;
        for (const Entry& entry : entries_) {
            if (entry.id == 0 || (entry.type != change && entry.type != QAccessible::ObjectShow &&
                                  entry.type != QAccessible::Focus)) {
                continue;
            }
            const auto known = told.constFind(entry.id);
            if (entry.type == change && known != told.constEnd() && known.value() == entry.*text) {
                again << entry.*text;
            }
            told.insert(entry.id, entry.*text);
        }
        return again;
    }
    static AccessibleEventLog*& current()
    {
        static AccessibleEventLog* log = nullptr;
        return log;
    }
    // Qt's focus event as the focus moves from `old` to `now`: it names the view that takes the
    // focus, or, when the focus goes nowhere, the view that let it go. Menus say their own.
    static void toolkitFocus(QWidget* old, QWidget* now)
    {
        QWidget* named = now != nullptr ? now : old;
        if (named == nullptr || named->inherits("QMenuBar") || named->inherits("QMenu")) {
            return;
        }
        QAccessibleEvent event(named, QAccessible::Focus);
        ui::deliverToolkitEvent(&event);
    }
    static void record(QAccessibleEvent* event)
    {
        AccessibleEventLog* log = current();
        if (log == nullptr) {
            return;
        }
        Entry entry;
        entry.type = event->type();
        if (QAccessibleInterface* iface = event->accessibleInterface()) {
            entry.role = iface->role();
            entry.name = iface->text(QAccessible::Name);
            entry.description = iface->text(QAccessible::Description);
            entry.id = QAccessible::uniqueId(iface);
        }
        if (QObject* object = event->object(); object != nullptr && object->isWidgetType()) {
            entry.shown = static_cast<QWidget*>(object)->isVisible();
        }
        log->entries_ << entry;
    }

    QList<Entry> entries_;
    QMetaObject::Connection focusWatch_;
};

} // namespace vellomark::test
