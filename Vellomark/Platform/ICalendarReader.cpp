#include "Platform/ICalendarReader.h"

#include <libical/ical.h>

#include <QHash>
#include <QSet>

#include <memory>
#include <mutex>

namespace vellomark {

namespace {

struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct IteratorDeleter {
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using IteratorPtr = std::unique_ptr<icalrecur_iterator, IteratorDeleter>;

void configureLibical()
{
    static std::once_flag once;
    // Malformed input must come back as an error value, never abort the process.
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

QString text(const char* value)
{
    return value == nullptr ? QString() : QString::fromUtf8(value);
}

// How the wall times of one property become instants.
struct Zone {
    enum class Kind { Local, Utc, Ical, System };
    Kind kind = Kind::Local;
    icaltimezone* ical = nullptr;
    QTimeZone system;
};

class Reader {
public:
    Reader(icalcomponent* root, const QTimeZone& localZone, QDateTime windowStart, QDateTime windowEnd)
        : root_(root), localZone_(localZone), windowStart_(std::move(windowStart)),
          windowEnd_(std::move(windowEnd))
    {
    }

    Zone zoneOf(icalproperty* property, const icaltimetype& time) const
    {
        if (icaltime_is_utc(time)) {
            return {Zone::Kind::Utc, nullptr, {}};
        }
        icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        if (tzid == nullptr || icalparameter_get_tzid(tzid) == nullptr) {
            return {};
        }
        const char* id = icalparameter_get_tzid(tzid);
        if (icaltimezone* own = icalcomponent_get_timezone(root_, id); own != nullptr) {
            return {Zone::Kind::Ical, own, {}};
        }
        const QTimeZone system{QByteArray(id)};
        if (system.isValid()) {
            return {Zone::Kind::System, nullptr, system};
        }
        return {};
    }

    // The instant of a wall time; an all-day date starts at local midnight. Invalid for
    // impossible dates.
    QDateTime instant(icaltimetype wall, const Zone& zone) const
    {
        const QDate date(wall.year, wall.month, wall.day);
        if (!date.isValid()) {
            return {};
        }
        if (wall.is_date) {
            return date.startOfDay(localZone_).toUTC();
        }
        const QTime time(wall.hour, wall.minute, wall.second);
        if (!time.isValid()) {
            return {};
        }
        switch (zone.kind) {
        case Zone::Kind::Utc:
            return QDateTime(date, time, QTimeZone::utc());
        case Zone::Kind::Ical: {
            wall.zone = zone.ical;
            const icaltimetype utc = icaltime_convert_to_zone(wall, icaltimezone_get_utc_timezone());
            return QDateTime(QDate(utc.year, utc.month, utc.day), QTime(utc.hour, utc.minute, utc.second),
                             QTimeZone::utc());
        }
        case Zone::Kind::System:
            return QDateTime(date, time, zone.system).toUTC();
        case Zone::Kind::Local:
            break;
        }
        return QDateTime(date, time, localZone_).toUTC();
    }

    // The wall time in `zone` of an instant, for moving a recurrence forward.
    icaltimetype wallTime(const QDateTime& at, const Zone& zone, bool isDate) const
    {
        QDateTime local;
        switch (zone.kind) {
        case Zone::Kind::Utc:
            local = at.toUTC();
            break;
        case Zone::Kind::Ical: {
            icaltimetype utc = icaltime_from_timet_with_zone(static_cast<time_t>(at.toSecsSinceEpoch()), 0,
                                                             icaltimezone_get_utc_timezone());
            icaltimetype converted = icaltime_convert_to_zone(utc, zone.ical);
            converted.is_date = isDate ? 1 : 0;
            return converted;
        }
        case Zone::Kind::System:
            local = at.toTimeZone(zone.system);
            break;
        case Zone::Kind::Local:
            local = at.toTimeZone(localZone_);
            break;
        }
        icaltimetype wall = icaltime_null_time();
        wall.year = local.date().year();
        wall.month = local.date().month();
        wall.day = local.date().day();
        wall.hour = isDate ? 0 : local.time().hour();
        wall.minute = isDate ? 0 : local.time().minute();
        wall.second = isDate ? 0 : local.time().second();
        wall.is_date = isDate ? 1 : 0;
        return wall;
    }

    bool overlapsWindow(const QDateTime& start, const QDateTime& end) const
    {
        if (start == end) {
            return start >= windowStart_ && start < windowEnd_;
        }
        return start < windowEnd_ && end > windowStart_;
    }

    void readEvents(const QString& calendarTitle, std::vector<CalendarEvent>& out)
    {
        // Moved or cancelled single occurrences, by event identifier and original start.
        QHash<QString, QSet<qint64>> overridden;
        std::vector<icalcomponent*> masters;
        std::vector<icalcomponent*> overrides;
        forEachComponent(ICAL_VEVENT_COMPONENT, [&](icalcomponent* event) {
            icalproperty* recurrenceID = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
            if (recurrenceID == nullptr) {
                masters.push_back(event);
                return;
            }
            const icaltimetype original = icalproperty_get_recurrenceid(recurrenceID);
            const QDateTime at = instant(original, zoneOf(recurrenceID, original));
            if (at.isValid()) {
                overridden[text(icalcomponent_get_uid(event))].insert(at.toMSecsSinceEpoch());
            }
            overrides.push_back(event);
        });
        for (icalcomponent* event : masters) {
            readEvent(event, calendarTitle, overridden.value(text(icalcomponent_get_uid(event))), true, out);
        }
        for (icalcomponent* event : overrides) {
            readEvent(event, calendarTitle, {}, false, out);
        }
    }

    void readReminders(const QString& calendarTitle, std::vector<CalendarReminder>& out)
    {
        forEachComponent(ICAL_VTODO_COMPONENT, [&](icalcomponent* todo) {
            const icalproperty_status status = icalcomponent_get_status(todo);
            if (status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED ||
                icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr) {
                return;
            }
            icalproperty* dueProperty = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
            if (dueProperty == nullptr) {
                return;
            }
            const icaltimetype due = icalproperty_get_due(dueProperty);
            if (icaltime_is_null_time(due)) {
                return;
            }
            const QDateTime at = instant(due, zoneOf(dueProperty, due));
            if (!at.isValid() || at < windowStart_ || at >= windowEnd_) {
                return;
            }
            CalendarReminder reminder;
            reminder.calendarItemIdentifier = text(icalcomponent_get_uid(todo));
            if (const char* summary = icalcomponent_get_summary(todo)) {
                reminder.title = QString::fromUtf8(summary);
            }
            reminder.dueDate = CalendarDueDate{QDate(due.year, due.month, due.day),
                                               due.is_date ? std::nullopt : std::optional<QDateTime>(at)};
            reminder.calendarTitle = calendarTitle;
            out.push_back(std::move(reminder));
        });
    }

private:
    template <typename Visit> void forEachComponent(icalcomponent_kind kind, Visit visit)
    {
        if (icalcomponent_isa(root_) == kind) {
            visit(root_);
            return;
        }
        for (icalcomponent* child = icalcomponent_get_first_component(root_, kind); child != nullptr;
             child = icalcomponent_get_next_component(root_, kind)) {
            visit(child);
        }
    }

    void readEvent(icalcomponent* event, const QString& calendarTitle, const QSet<qint64>& overridden,
                   bool expand, std::vector<CalendarEvent>& out)
    {
        icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (startProperty == nullptr) {
            return;
        }
        const icaltimetype dtstart = icalproperty_get_dtstart(startProperty);
        if (icaltime_is_null_time(dtstart)) {
            return;
        }
        const Zone zone = zoneOf(startProperty, dtstart);
        const QDateTime start = instant(dtstart, zone);
        if (!start.isValid()) {
            return;
        }
        const bool allDay = dtstart.is_date != 0;
        // An occurrence's length: whole days for all-day events (so a day that changes its
        // clock keeps its midnights), seconds otherwise.
        qint64 lengthDays = allDay ? 1 : 0;
        qint64 lengthSeconds = 0;
        if (icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
            const icaltimetype dtend = icalproperty_get_dtend(endProperty);
            if (allDay && dtend.is_date) {
                lengthDays = std::max<qint64>(0, QDate(dtstart.year, dtstart.month, dtstart.day)
                                                     .daysTo(QDate(dtend.year, dtend.month, dtend.day)));
            } else {
                const QDateTime end = instant(dtend, zoneOf(endProperty, dtend));
                lengthSeconds = end.isValid() ? std::max<qint64>(0, start.secsTo(end)) : 0;
                lengthDays = 0;
            }
        } else if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
            const int seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
            if (allDay && seconds % 86400 == 0) {
                lengthDays = std::max(0, seconds / 86400);
            } else {
                lengthSeconds = std::max(0, seconds);
                lengthDays = 0;
            }
        }

        CalendarEvent base;
        base.calendarItemIdentifier = text(icalcomponent_get_uid(event));
        if (const char* summary = icalcomponent_get_summary(event)) {
            base.title = QString::fromUtf8(summary);
        }
        base.isAllDay = allDay;
        base.isCancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
        base.calendarTitle = calendarTitle;

        QSet<qint64> excluded = overridden;
        QSet<QDate> excludedDays;
        for (icalproperty* exdate = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
             exdate != nullptr; exdate = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype value = icalproperty_get_exdate(exdate);
            if (value.is_date && !allDay) {
                excludedDays.insert(QDate(value.year, value.month, value.day));
                continue;
            }
            const QDateTime at = instant(value, zoneOf(exdate, value));
            if (at.isValid()) {
                excluded.insert(at.toMSecsSinceEpoch());
            }
        }
        QSet<qint64> seen;
        auto emitOccurrence = [&](icaltimetype wall, const Zone& wallZone) {
            const QDateTime occurrenceStart = instant(wall, wallZone);
            if (!occurrenceStart.isValid()) {
                return;
            }
            const qint64 key = occurrenceStart.toMSecsSinceEpoch();
            if (excluded.contains(key) || seen.contains(key) ||
                excludedDays.contains(occurrenceStart.toTimeZone(localZone_).date())) {
                return;
            }
            seen.insert(key);
            QDateTime occurrenceEnd;
            if (wall.is_date) {
                occurrenceEnd =
                    QDate(wall.year, wall.month, wall.day).addDays(lengthDays).startOfDay(localZone_).toUTC();
            } else {
                occurrenceEnd = occurrenceStart.addSecs(lengthSeconds);
            }
            if (!overlapsWindow(occurrenceStart, occurrenceEnd)) {
                return;
            }
            CalendarEvent occurrence = base;
            occurrence.startDate = occurrenceStart;
            occurrence.endDate = occurrenceEnd;
            out.push_back(std::move(occurrence));
        };

        icalproperty* rruleProperty =
            expand ? icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) : nullptr;
        if (rruleProperty == nullptr) {
            emitOccurrence(dtstart, zone);
        } else {
            expandRule(icalproperty_get_rrule(rruleProperty), dtstart, zone, start,
                       lengthDays * 86400 + lengthSeconds, emitOccurrence);
        }
        if (!expand) {
            return;
        }
        for (icalproperty* rdate = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
             rdate != nullptr; rdate = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
            icaltimetype wall = icalperiodtype_is_null_period(value.period) ? value.time : value.period.start;
            if (!icaltime_is_null_time(wall)) {
                emitOccurrence(wall, zoneOf(rdate, wall));
            }
        }
    }

    template <typename Emit>
    void expandRule(const icalrecurrencetype& rule, icaltimetype dtstart, const Zone& zone,
                    const QDateTime& start, qint64 lengthSeconds, Emit& emitOccurrence)
    {
        IteratorPtr iterator(icalrecur_iterator_new(rule, dtstart));
        if (!iterator) {
            emitOccurrence(dtstart, zone);
            return;
        }
        // Skip the years of a long-running rule: start a day and an occurrence's length
        // before the window (a rule with a count has to be walked from its start).
        const QDateTime jumpTo = windowStart_.addSecs(-lengthSeconds).addDays(-1);
        if (rule.count == 0 && jumpTo > start) {
            if (icalrecur_iterator_set_start(iterator.get(), wallTime(jumpTo, zone, dtstart.is_date != 0)) ==
                0) {
                iterator.reset(icalrecur_iterator_new(rule, dtstart));
                if (!iterator) {
                    return;
                }
            }
        }
        for (int count = 0; count < ICalendarReader::kMaxOccurrencesPerEvent; ++count) {
            icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next)) {
                break;
            }
            next.is_date = dtstart.is_date;
            const QDateTime at = instant(next, zone);
            if (at.isValid() && at >= windowEnd_) {
                break;
            }
            emitOccurrence(next, zone);
        }
    }

    icalcomponent* root_;
    const QTimeZone& localZone_;
    QDateTime windowStart_;
    QDateTime windowEnd_;
};

QString calendarName(icalcomponent* root)
{
    for (icalproperty* property = icalcomponent_get_first_property(root, ICAL_X_PROPERTY);
         property != nullptr; property = icalcomponent_get_next_property(root, ICAL_X_PROPERTY)) {
        if (qstrcmp(icalproperty_get_x_name(property), "X-WR-CALNAME") == 0) {
            const QString name = text(icalproperty_get_x(property)).trimmed();
            if (!name.isEmpty()) {
                return name;
            }
        }
    }
    return {};
}

} // namespace

ICalendarReader::ICalendarReader(QTimeZone localZone) : localZone_(std::move(localZone))
{
    configureLibical();
}

std::optional<ICalendarItems> ICalendarReader::read(const QByteArray& data, const QDateTime& windowStart,
                                                    const QDateTime& windowEnd,
                                                    const QString& calendarTitle) const
{
    if (data.contains('\0')) {
        return std::nullopt;
    }
    ComponentPtr root(icalparser_parse_string(data.constData()));
    if (!root) {
        return std::nullopt;
    }
    const icalcomponent_kind kind = icalcomponent_isa(root.get());
    if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) {
        return std::nullopt;
    }
    const QString ownName = kind == ICAL_VCALENDAR_COMPONENT ? calendarName(root.get()) : QString();
    const QString title = ownName.isEmpty() ? calendarTitle : ownName;
    ICalendarItems items;
    Reader reader(root.get(), localZone_, windowStart.toUTC(), windowEnd.toUTC());
    reader.readEvents(title, items.events);
    reader.readReminders(title, items.reminders);
    return items;
}

} // namespace vellomark
