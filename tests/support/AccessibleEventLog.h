#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

namespace vellomark::test {

// What a screen reader is told while the log lives: every accessibility event with the role
// and name of its element at the moment it was sent. Turns Qt's accessibility on for its
// lifetime; one log at a time.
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
        wasActive_ = QAccessible::isActive();
        QAccessible::setActive(true);
        previous_ = QAccessible::installUpdateHandler(&record);
    }
    ~AccessibleEventLog()
    {
        QAccessible::installUpdateHandler(previous_);
        QAccessible::setActive(wasActive_);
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
    QAccessible::UpdateHandler previous_ = nullptr;
    bool wasActive_ = false;
};

} // namespace vellomark::test
