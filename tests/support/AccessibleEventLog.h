#pragma once

#include "UI/Accessibility.h"

#include <QAccessible>
#include <QList>
#include <QString>

namespace vellomark::test {

// What a screen reader is told while the log lives: every accessibility event the views send,
// with the role and name of its element at the moment it was sent. Qt's own events (the focus
// moving between plain widgets) are not in it: off screen no screen reader can be turned on,
// and Qt sends them only to one. One log at a time.
class AccessibleEventLog {
public:
    struct Entry {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        // The element as a screen reader knows it.
        QAccessible::Id id = 0;
    };

    AccessibleEventLog()
    {
        current() = this;
        ui::setAccessibleEventObserver(&record);
    }
    ~AccessibleEventLog()
    {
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

private:
    static AccessibleEventLog*& current()
    {
        static AccessibleEventLog* log = nullptr;
        return log;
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
            entry.id = QAccessible::uniqueId(iface);
        }
        log->entries_ << entry;
    }

    QList<Entry> entries_;
};

} // namespace vellomark::test
