#include "Platform/ICalendarParse.h"

#include <libical/ical.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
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

struct ParserDeleter {
    void operator()(icalparser* parser) const { icalparser_free(parser); }
};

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

bool stopped(const std::atomic<bool>* stop)
{
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// Why a read ended before its text was read through.
struct ReadEnded {
    QString reason;
};

// The budgets of one read: the whole text's deadline and the caller's stop.
class Budget {
public:
    Budget(const ICalendarReader::MonotonicClock& clock, std::chrono::steady_clock::time_point textDeadline,
           const std::atomic<bool>* stop)
        : clock_(clock), textDeadline_(textDeadline), stop_(stop)
    {
    }

    // Throws ReadEnded once the text is over its budget or the read was stopped.
    void check() const
    {
        if (stopped(stop_)) {
            throw ReadEnded{QStringLiteral("stopped")};
        }
        if (clock_() >= textDeadline_) {
            throw ReadEnded{QStringLiteral("time_budget")};
        }
    }

    // The deadline of one event's expansion, starting now.
    std::chrono::steady_clock::time_point eventDeadline(std::chrono::milliseconds eventBudget) const
    {
        return std::min(clock_() + eventBudget, textDeadline_);
    }

    bool isPast(std::chrono::steady_clock::time_point deadline) const
    {
        return stopped(stop_) || clock_() >= deadline;
    }

private:
    const ICalendarReader::MonotonicClock& clock_;
    std::chrono::steady_clock::time_point textDeadline_;
    const std::atomic<bool>* stop_;
};

// Feeds libical's parser one line at a time, and nothing more once the read is stopped.
struct LineSource {
    const char* position;
    const char* end;
    const std::atomic<bool>* stop;

    static char* next(char* out, size_t size, void* data)
    {
        auto* source = static_cast<LineSource*>(data);
        if (source->position >= source->end || size < 2 || stopped(source->stop)) {
            return nullptr;
        }
        const auto remaining = static_cast<size_t>(source->end - source->position);
        const void* newline = std::memchr(source->position, '\n', remaining);
        size_t length = newline != nullptr
                            ? static_cast<size_t>(static_cast<const char*>(newline) - source->position) + 1
                            : remaining;
        length = std::min(length, size - 1);
        std::memcpy(out, source->position, length);
        out[length] = '\0';
        source->position += length;
        return out;
    }
};

// The offset from UTC, in seconds, that a zone has at an instant (seconds since 1970).
using OffsetAt = std::function<int(qint64 utcSeconds)>;

// The instant a wall time stands for, as calendar programs read it: a time the zone skips
// (the clocks go forward) is read with the offset from before the change, so it moves
// forward by the gap; a time that happens twice (the clocks go back) is the first one.
qint64 instantOfWallTime(qint64 wallSeconds, const OffsetAt& offsetAt)
{
    const int before = offsetAt(wallSeconds - 86400);
    const int after = offsetAt(wallSeconds + 86400);
    if (before == after) {
        return wallSeconds - before;
    }
    std::optional<qint64> earliest;
    for (const int offset : {before, after}) {
        const qint64 candidate = wallSeconds - offset;
        if (offsetAt(candidate) == offset && (!earliest || candidate < *earliest)) {
            earliest = candidate;
        }
    }
    return earliest.value_or(wallSeconds - before);
}

OffsetAt offsetsOf(const QTimeZone& zone)
{
    return [&zone](qint64 utcSeconds) {
        return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSeconds, QTimeZone::utc()));
    };
}

OffsetAt offsetsOf(icaltimezone* zone)
{
    return [zone](qint64 utcSeconds) {
        icaltimetype at = icaltime_from_timet_with_zone(static_cast<time_t>(utcSeconds), 0,
                                                        icaltimezone_get_utc_timezone());
        int isDaylight = 0;
        return icaltimezone_get_utc_offset_of_utc_time(zone, &at, &isDaylight);
    };
}

// How the wall times of one property become instants.
struct Zone {
    enum class Kind { Local, Utc, Ical, System };
    Kind kind = Kind::Local;
    icaltimezone* ical = nullptr;
    // The zone database's zone (Kind::System), or the one a text's own zone falls back to
    // outside the years it is read for (invalid: the local zone).
    QTimeZone system;
};

int countOf(const short* values, int size)
{
    int count = 0;
    while (count < size && values[count] != ICAL_RECURRENCE_ARRAY_MAX) {
        ++count;
    }
    return count;
}

// Whether libical expands a time zone's observances in bounded time and memory: yearly
// rules only, each within one month, and not too many observances or dates.
bool isBoundedTimeZone(icalcomponent* zone)
{
    int observances = 0;
    int rules = 0;
    int dates = 0;
    for (const icalcomponent_kind kind : {ICAL_XSTANDARD_COMPONENT, ICAL_XDAYLIGHT_COMPONENT}) {
        for (icalcomponent* part = icalcomponent_get_first_component(zone, kind); part != nullptr;
             part = icalcomponent_get_next_component(zone, kind)) {
            if (++observances > ICalendarReader::kMaxTimeZoneObservances) {
                return false;
            }
            dates += icalcomponent_count_properties(part, ICAL_RDATE_PROPERTY);
            for (icalproperty* property = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY);
                 property != nullptr; property = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
                const icalrecurrencetype rule = icalproperty_get_rrule(property);
                const int months = countOf(rule.by_month, ICAL_BY_MONTH_SIZE);
                const bool daysListed = countOf(rule.by_day, ICAL_BY_DAY_SIZE) > 0 ||
                                        countOf(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) > 0;
                if (++rules > ICalendarReader::kMaxTimeZoneRules || rule.freq != ICAL_YEARLY_RECURRENCE ||
                    months > 1 || (daysListed && months != 1) ||
                    countOf(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) > 0 ||
                    countOf(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) > 0 ||
                    countOf(rule.by_hour, ICAL_BY_HOUR_SIZE) > 1 ||
                    countOf(rule.by_minute, ICAL_BY_MINUTE_SIZE) > 1 ||
                    countOf(rule.by_second, ICAL_BY_SECOND_SIZE) > 1) {
                    return false;
                }
            }
            if (icalproperty* start = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
                start != nullptr &&
                icalproperty_get_dtstart(start).year < ICalendarReader::kFirstTimeZoneYear) {
                return false;
            }
        }
    }
    return dates <= ICalendarReader::kMaxTimeZoneDates;
}

// Removes the text's time zones that libical could not expand in bounded time.
void dropUnboundedTimeZones(icalcomponent* root)
{
    std::vector<icalcomponent*> unbounded;
    for (icalcomponent* zone = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT);
         zone != nullptr; zone = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT)) {
        if (!isBoundedTimeZone(zone)) {
            unbounded.push_back(zone);
        }
    }
    for (icalcomponent* zone : unbounded) {
        icalcomponent_remove_component(root, zone);
        icalcomponent_free(zone);
    }
}

// The seconds one step of a rule's frequency takes, roughly.
qint64 stepSeconds(icalrecurrencetype_frequency frequency)
{
    switch (frequency) {
    case ICAL_SECONDLY_RECURRENCE:
        return 1;
    case ICAL_MINUTELY_RECURRENCE:
        return 60;
    case ICAL_HOURLY_RECURRENCE:
        return 3600;
    case ICAL_DAILY_RECURRENCE:
        return 86400;
    case ICAL_WEEKLY_RECURRENCE:
        return 7 * 86400;
    case ICAL_MONTHLY_RECURRENCE:
        return 28 * 86400;
    default:
        return 365 * 86400;
    }
}

// How many occurrences one step of the rule can give: the times of day that the rule lists
// below its frequency.
qint64 expansionOf(const icalrecurrencetype& rule)
{
    const qint64 step = stepSeconds(rule.freq);
    qint64 factor = 1;
    if (step > 1) {
        factor *= std::max(1, countOf(rule.by_second, ICAL_BY_SECOND_SIZE));
    }
    if (step > 60) {
        factor *= std::max(1, countOf(rule.by_minute, ICAL_BY_MINUTE_SIZE));
    }
    if (step > 3600) {
        factor *= std::max(1, countOf(rule.by_hour, ICAL_BY_HOUR_SIZE));
    }
    return factor;
}

// Whether a day can hold an occurrence of a daily or finer rule as far as its month, day of
// the month and day of the week go (the parts that only ever remove days at that frequency).
bool dayMatches(const icalrecurrencetype& rule, const QDate& day)
{
    const int months = countOf(rule.by_month, ICAL_BY_MONTH_SIZE);
    if (months > 0 && std::none_of(rule.by_month, rule.by_month + months,
                                   [&](short month) { return month == day.month(); })) {
        return false;
    }
    const int monthDays = countOf(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const int fromEnd = day.day() - day.daysInMonth() - 1;
    if (monthDays > 0 && std::none_of(rule.by_month_day, rule.by_month_day + monthDays,
                                      [&](short value) { return value == day.day() || value == fromEnd; })) {
        return false;
    }
    const int weekDays = countOf(rule.by_day, ICAL_BY_DAY_SIZE);
    // libical counts Sunday as 1, Qt as 7.
    const int weekDay = day.dayOfWeek() % 7 + 1;
    return weekDays == 0 || std::any_of(rule.by_day, rule.by_day + weekDays, [&](short value) {
               return icalrecurrencetype_day_day_of_week(value) == weekDay;
           });
}

// Whether the rule's parts are ones dayMatches() reads exactly at this frequency.
bool hasDayFilterOnly(const icalrecurrencetype& rule)
{
    if (rule.freq > ICAL_DAILY_RECURRENCE || rule.rscale != nullptr) {
        return false;
    }
    const int months = countOf(rule.by_month, ICAL_BY_MONTH_SIZE);
    if (std::any_of(rule.by_month, rule.by_month + months,
                    [](short month) { return month < 1 || month > 12; })) {
        return false; // a leap month of another calendar
    }
    const int weekDays = countOf(rule.by_day, ICAL_BY_DAY_SIZE);
    return std::none_of(rule.by_day, rule.by_day + weekDays,
                        [](short value) { return icalrecurrencetype_day_position(value) != 0; });
}

// Where the parts of a text that is one calendar are: the calendar's own lines (its BEGIN
// and END lines and its properties) and each component directly in it, found as libical
// finds them (a line that starts with a space or a tab continues the one before; BEGIN and END
// are told apart from other names without regard to case; any END closes the innermost
// component).
struct Outline {
    enum class Kind { Event, ToDo, TimeZone, Other };
    struct Span {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    struct Child {
        Span span;
        Kind kind = Kind::Other;
        // It has a RECURRENCE-ID of its own: it moves or cancels one occurrence.
        bool recurrenceID = false;
    };
    std::vector<Span> calendarLines;
    std::vector<Child> children;
};

bool equalsIgnoringCase(const char* text, std::size_t length, const char* word)
{
    return std::strlen(word) == length && qstrnicmp(text, word, static_cast<qsizetype>(length)) == 0;
}

// The outline of `data` when it is one VCALENDAR with nothing but blank lines around it, else
// nothing: such a text is parsed whole, as libical reads whatever it holds.
std::optional<Outline> outlineOf(const QByteArray& data, const std::atomic<bool>* stop)
{
    Outline outline;
    const char* const text = data.constData();
    const qsizetype size = data.size();
    auto lineEnd = [&](qsizetype from) {
        const void* newline = std::memchr(text + from, '\n', static_cast<std::size_t>(size - from));
        return newline == nullptr ? size : static_cast<const char*>(newline) - text + 1;
    };
    // 0 before the calendar, 1 in it, 2 and more in a component of it; -1 after it.
    int depth = 0;
    Outline::Child child;
    constexpr std::size_t kHeadBytes = 80;
    char head[kHeadBytes];
    qsizetype position = 0;
    for (int properties = 0; position < size; ++properties) {
        if (properties % 4096 == 0 && stopped(stop)) {
            return std::nullopt;
        }
        // One property with its continuation lines, and its first bytes unfolded.
        const qsizetype start = position;
        std::size_t headLength = 0;
        bool blank = true;
        qsizetype end = lineEnd(start);
        for (qsizetype line = start;;) {
            const qsizetype from = line == start ? line : line + 1;
            // The rest of a long line does not matter once its first bytes are taken.
            for (qsizetype at = from; at < end && (headLength < kHeadBytes || blank); ++at) {
                const char c = text[at];
                if (c == '\r' || c == '\n') {
                    continue;
                }
                blank = blank && (c == ' ' || c == '\t');
                if (headLength < kHeadBytes) {
                    head[headLength++] = c;
                }
            }
            if (end >= size || (text[end] != ' ' && text[end] != '\t')) {
                break;
            }
            line = end;
            end = lineEnd(end);
        }
        position = end;
        if (blank) {
            if (depth == 1) {
                outline.calendarLines.push_back({start, end});
            }
            continue;
        }
        std::size_t nameLength = 0;
        while (nameLength < headLength && head[nameLength] != ':' && head[nameLength] != ';') {
            ++nameLength;
        }
        const bool begin = equalsIgnoringCase(head, nameLength, "BEGIN");
        const bool close = !begin && equalsIgnoringCase(head, nameLength, "END");
        if (depth <= 0) {
            if (depth < 0 || !begin) {
                return std::nullopt;
            }
            QByteArray value =
                QByteArray(head + std::min(nameLength + 1, headLength),
                           static_cast<qsizetype>(headLength - std::min(nameLength + 1, headLength)))
                    .trimmed();
            if (value.compare("VCALENDAR", Qt::CaseInsensitive) != 0) {
                return std::nullopt;
            }
            outline.calendarLines.push_back({start, end});
            depth = 1;
        } else if (depth == 1) {
            if (begin) {
                const QByteArray value =
                    QByteArray(head + std::min(nameLength + 1, headLength),
                               static_cast<qsizetype>(headLength - std::min(nameLength + 1, headLength)))
                        .trimmed();
                child = {};
                child.span.start = start;
                child.kind = value.compare("VEVENT", Qt::CaseInsensitive) == 0      ? Outline::Kind::Event
                             : value.compare("VTODO", Qt::CaseInsensitive) == 0     ? Outline::Kind::ToDo
                             : value.compare("VTIMEZONE", Qt::CaseInsensitive) == 0 ? Outline::Kind::TimeZone
                                                                                    : Outline::Kind::Other;
                depth = 2;
            } else {
                outline.calendarLines.push_back({start, end});
                depth = close ? -1 : 1;
            }
        } else if (begin) {
            ++depth;
        } else if (close) {
            if (--depth == 1) {
                child.span.end = end;
                outline.children.push_back(child);
            }
        } else if (depth == 2 && equalsIgnoringCase(head, nameLength, "RECURRENCE-ID")) {
            child.recurrenceID = true;
        }
    }
    if (depth != -1) {
        return std::nullopt;
    }
    return outline;
}

// Parses `data` (or the part of it from `start` to `end`) with libical; nothing when it holds
// no component or the read was stopped.
ComponentPtr parseText(const char* start, const char* end, const std::atomic<bool>* stop)
{
    LineSource source{start, end, stop};
    const std::unique_ptr<icalparser, ParserDeleter> parser(icalparser_new());
    if (!parser) {
        return {};
    }
    icalparser_set_gen_data(parser.get(), &source);
    return ComponentPtr(icalparser_parse(parser.get(), &LineSource::next));
}

// The components directly in the calendar. A text parsed whole has them in its tree. An
// outlined text (see outlineOf) is parsed as its calendar's own lines with its time zones,
// and each of its other components is parsed from the text when it is visited and freed
// after: a large calendar never stands in memory as a tree, and a read that ends early (a
// budget, a bound on occurrences) parses no more of it.
class Components {
public:
    // Which events to visit: all, those that are not moved or cancelled occurrences of
    // another (no RECURRENCE-ID), or those that are.
    enum class Which { All, Masters, Overrides };

    Components(ComponentPtr root, const QByteArray* data, std::optional<Outline> outline,
               const std::atomic<bool>* stop)
        : root_(std::move(root)), data_(data), outline_(std::move(outline)), stop_(stop)
    {
    }

    icalcomponent* root() const { return root_.get(); }

    // Visits the components of `kind` in the order of the text.
    template <typename Visit> void forEach(icalcomponent_kind kind, Which which, Visit visit) const
    {
        auto wanted = [which](icalcomponent* component) {
            const bool moves =
                icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY) != nullptr;
            return which == Which::All || moves == (which == Which::Overrides);
        };
        if (!outline_) {
            // A lone event or to-do is the root itself.
            std::vector<icalcomponent*> found;
            if (icalcomponent_isa(root_.get()) == kind) {
                found.push_back(root_.get());
            } else {
                for (icalcomponent* child = icalcomponent_get_first_component(root_.get(), kind);
                     child != nullptr; child = icalcomponent_get_next_component(root_.get(), kind)) {
                    found.push_back(child);
                }
            }
            for (icalcomponent* component : found) {
                if (wanted(component)) {
                    visit(component);
                }
            }
            return;
        }
        const Outline::Kind outlined = kind == ICAL_VEVENT_COMPONENT  ? Outline::Kind::Event
                                       : kind == ICAL_VTODO_COMPONENT ? Outline::Kind::ToDo
                                                                      : Outline::Kind::Other;
        for (const Outline::Child& child : outline_->children) {
            if (child.kind != outlined || outlined == Outline::Kind::Other ||
                (which != Which::All && child.recurrenceID != (which == Which::Overrides))) {
                continue;
            }
            const ComponentPtr component =
                parseText(data_->constData() + child.span.start, data_->constData() + child.span.end, stop_);
            if (stopped(stop_)) {
                throw ReadEnded{QStringLiteral("stopped")};
            }
            if (component && icalcomponent_isa(component.get()) == kind && wanted(component.get())) {
                visit(component.get());
            }
        }
    }

private:
    ComponentPtr root_;
    const QByteArray* data_;
    std::optional<Outline> outline_;
    const std::atomic<bool>* stop_;
};

class Reader {
public:
    Reader(const Components& components, const QTimeZone& localZone, QDateTime windowStart,
           QDateTime windowEnd, const ICalendarReadLimits& limits, const Budget& budget)
        : components_(components), root_(components.root()), localZone_(localZone),
          windowStart_(std::move(windowStart)), windowEnd_(std::move(windowEnd)), limits_(limits),
          budget_(budget)
    {
    }

    int cutRecurrences() const { return cutRecurrences_; }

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
        QTimeZone system{QByteArray(id)};
        if (icaltimezone* own = icalcomponent_get_timezone(root_, id); own != nullptr) {
            return {Zone::Kind::Ical, own, system.isValid() ? system : QTimeZone()};
        }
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
        const qint64 wallSeconds = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
        qint64 seconds = wallSeconds;
        switch (zone.kind) {
        case Zone::Kind::Utc:
            break;
        case Zone::Kind::Ical:
            seconds = readsThroughOwnZone(date.year())
                          ? instantOfWallTime(wallSeconds, offsetsOf(zone.ical))
                          : instantOfWallTime(wallSeconds, offsetsOf(fallbackOf(zone)));
            break;
        case Zone::Kind::System:
            seconds = instantOfWallTime(wallSeconds, offsetsOf(zone.system));
            break;
        case Zone::Kind::Local:
            seconds = instantOfWallTime(wallSeconds, offsetsOf(localZone_));
            break;
        }
        return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    }

    // The wall time in `zone` of an instant, for moving a recurrence forward.
    icaltimetype wallTime(const QDateTime& at, const Zone& zone, bool isDate) const
    {
        QDateTime local;
        switch (zone.kind) {
        case Zone::Kind::Utc:
            local = at.toUTC();
            break;
        case Zone::Kind::Ical:
            if (readsThroughOwnZone(at.toUTC().date().year())) {
                icaltimetype utc = icaltime_from_timet_with_zone(static_cast<time_t>(at.toSecsSinceEpoch()),
                                                                 0, icaltimezone_get_utc_timezone());
                icaltimetype converted = icaltime_convert_to_zone(utc, zone.ical);
                converted.is_date = isDate ? 1 : 0;
                converted.zone = nullptr;
                return converted;
            }
            local = at.toTimeZone(fallbackOf(zone));
            break;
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
        using Which = Components::Which;
        // Moved or cancelled single occurrences, by event identifier and original start.
        QHash<QString, QSet<qint64>> overridden;
        components_.forEach(ICAL_VEVENT_COMPONENT, Which::Overrides, [&](icalcomponent* event) {
            budget_.check();
            icalproperty* recurrenceID = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
            const icaltimetype original = icalproperty_get_recurrenceid(recurrenceID);
            const QDateTime at = instant(original, zoneOf(recurrenceID, original));
            if (at.isValid()) {
                overridden[text(icalcomponent_get_uid(event))].insert(at.toMSecsSinceEpoch());
            }
        });
        components_.forEach(ICAL_VEVENT_COMPONENT, Which::Masters, [&](icalcomponent* event) {
            budget_.check();
            readEvent(event, calendarTitle, overridden.value(text(icalcomponent_get_uid(event))), true, out);
        });
        components_.forEach(ICAL_VEVENT_COMPONENT, Which::Overrides, [&](icalcomponent* event) {
            budget_.check();
            readEvent(event, calendarTitle, {}, false, out);
        });
    }

    void readReminders(const QString& calendarTitle, std::vector<CalendarReminder>& out)
    {
        components_.forEach(ICAL_VTODO_COMPONENT, Components::Which::All, [&](icalcomponent* todo) {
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
            countItem();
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
    // Counts one more item for the window; throws ReadEnded once the text gives more than it
    // may, before the item is made.
    void countItem()
    {
        if (++items_ > limits_.maxOccurrencesPerText) {
            throw ReadEnded{QStringLiteral("too_many_occurrences")};
        }
    }

    static bool readsThroughOwnZone(int year)
    {
        return year >= ICalendarReader::kFirstTimeZoneYear && year <= ICalendarReader::kLastTimeZoneYear;
    }

    const QTimeZone& fallbackOf(const Zone& zone) const
    {
        return zone.system.isValid() ? zone.system : localZone_;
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
        int emitted = 0;
        // Adds an occurrence that overlaps the window; false once the event has given all
        // it may.
        auto emitOccurrence = [&](icaltimetype wall, const Zone& wallZone) {
            if (emitted >= limits_.maxOccurrencesPerEvent) {
                return false;
            }
            const QDateTime occurrenceStart = instant(wall, wallZone);
            if (!occurrenceStart.isValid()) {
                return true;
            }
            const qint64 key = occurrenceStart.toMSecsSinceEpoch();
            if (excluded.contains(key) || seen.contains(key) ||
                excludedDays.contains(occurrenceStart.toTimeZone(localZone_).date())) {
                return true;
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
                return true;
            }
            countItem();
            CalendarEvent occurrence = base;
            occurrence.startDate = occurrenceStart;
            occurrence.endDate = occurrenceEnd;
            out.push_back(std::move(occurrence));
            ++emitted;
            return emitted < limits_.maxOccurrencesPerEvent;
        };

        icalproperty* rruleProperty =
            expand ? icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) : nullptr;
        if (rruleProperty == nullptr) {
            emitOccurrence(dtstart, zone);
        } else if (!expandRule(icalproperty_get_rrule(rruleProperty), dtstart, zone, start,
                               lengthDays * 86400 + lengthSeconds, emitOccurrence)) {
            ++cutRecurrences_;
        }
        if (!expand) {
            return;
        }
        for (icalproperty* rdate = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
             rdate != nullptr; rdate = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
            icaltimetype wall = icalperiodtype_is_null_period(value.period) ? value.time : value.period.start;
            if (!icaltime_is_null_time(wall) && !emitOccurrence(wall, zoneOf(rdate, wall))) {
                break;
            }
        }
    }

    // Emits the occurrences of `rule` up to the end of the window; false when a limit cut it
    // short. libical is never asked past the window (its iterator may otherwise spin for
    // minutes inside one call looking for a day that never comes), a rule whose steps up
    // to the window would be too many is not expanded, and the expansion stops at the
    // event's time budget and number of iterations.
    template <typename Emit>
    bool expandRule(icalrecurrencetype rule, icaltimetype dtstart, const Zone& zone, const QDateTime& start,
                    qint64 lengthSeconds, Emit& emitOccurrence)
    {
        const bool isDate = dtstart.is_date != 0;
        // A count is kept here rather than by libical, so that the end below holds for
        // counted rules too.
        const int count = rule.count;
        rule.count = 0;
        const QDateTime end = windowEnd_.addSecs(2 * 3600);
        icaltimetype until = wallTime(end, zone, false);
        if (isDate) {
            const QDate day = QDate(until.year, until.month, until.day).addDays(1);
            until = icaltime_null_time();
            until.year = day.year();
            until.month = day.month();
            until.day = day.day();
            until.is_date = 1;
        }
        const QDateTime ownUntil =
            icaltime_is_null_time(rule.until)
                ? QDateTime()
                : instant(rule.until,
                          icaltime_is_utc(rule.until) ? Zone{Zone::Kind::Utc, nullptr, {}} : zone);
        if (!ownUntil.isValid() || ownUntil > end) {
            rule.until = until;
        }

        // Skip the years of a long-running rule: start an occurrence's length before the
        // window (a counted rule has to be walked from its start).
        const QDateTime jumpTo = windowStart_.addSecs(-lengthSeconds - 2 * 3600);
        const bool jumps = count == 0 && jumpTo > start;
        const QDateTime firstLookedAt = jumps ? jumpTo : start;

        if (hasDayFilterOnly(rule)) {
            const QDate first = wallDate(firstLookedAt, zone);
            const QDate last = wallDate(end, zone);
            if (first.isValid() && last.isValid() && first.daysTo(last) <= 400) {
                bool anyDay = false;
                for (QDate day = first; day <= last && !anyDay; day = day.addDays(1)) {
                    anyDay = dayMatches(rule, day);
                }
                if (!anyDay) {
                    emitOccurrence(dtstart, zone);
                    return true;
                }
            }
        }
        const qint64 interval = std::max<qint64>(1, rule.interval);
        const qint64 steps = std::max<qint64>(0, firstLookedAt.secsTo(end)) /
                             (stepSeconds(rule.freq) * interval) * expansionOf(rule);
        if (steps > limits_.maxRecurrenceSteps) {
            emitOccurrence(dtstart, zone);
            return false;
        }

        IteratorPtr iterator(icalrecur_iterator_new(rule, dtstart));
        if (!iterator) {
            emitOccurrence(dtstart, zone);
            return true;
        }
        if (jumps && icalrecur_iterator_set_start(iterator.get(), wallTime(jumpTo, zone, isDate)) == 0) {
            iterator.reset(icalrecur_iterator_new(rule, dtstart));
            if (!iterator) {
                return true;
            }
        }
        const auto deadline = budget_.eventDeadline(limits_.eventBudget);
        for (int iteration = 0; iteration < limits_.maxRecurrenceIterations; ++iteration) {
            if (budget_.isPast(deadline)) {
                budget_.check();
                return false;
            }
            icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next) || (count > 0 && iteration >= count)) {
                return true;
            }
            next.is_date = dtstart.is_date;
            const QDateTime at = instant(next, zone);
            if (at.isValid() && at >= windowEnd_) {
                return true;
            }
            if (!emitOccurrence(next, zone)) {
                return true;
            }
        }
        return false;
    }

    QDate wallDate(const QDateTime& at, const Zone& zone) const
    {
        const icaltimetype wall = wallTime(at, zone, true);
        return QDate(wall.year, wall.month, wall.day);
    }

    const Components& components_;
    icalcomponent* root_;
    const QTimeZone& localZone_;
    QDateTime windowStart_;
    QDateTime windowEnd_;
    const ICalendarReadLimits& limits_;
    const Budget& budget_;
    int cutRecurrences_ = 0;
    int items_ = 0;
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

// The name of a property line ("BEGIN", "END", ...): what comes before its first ':' or ';'.
} // namespace

ICalendarReadResult parseICalendar(const ICalendarReader& reader, const QByteArray& data,
                                   std::chrono::steady_clock::time_point textDeadline,
                                   const QDateTime& windowStart, const QDateTime& windowEnd,
                                   const QString& calendarTitle, const std::atomic<bool>* stop)
{
    configureLibical();
    const Budget budget(reader.clock(), textDeadline, stop);
    // A calendar is parsed as its own lines and time zones first; its other components are
    // parsed one at a time as they are read.
    std::optional<Outline> outline = outlineOf(data, stop);
    ComponentPtr root;
    if (outline) {
        QByteArray skeleton;
        for (const Outline::Span& line : outline->calendarLines) {
            if (&line == &outline->calendarLines.back()) {
                for (const Outline::Child& child : outline->children) {
                    if (child.kind == Outline::Kind::TimeZone) {
                        skeleton.append(data.constData() + child.span.start,
                                        child.span.end - child.span.start);
                    }
                }
            }
            skeleton.append(data.constData() + line.start, line.end - line.start);
        }
        root = parseText(skeleton.constData(), skeleton.constData() + skeleton.size(), stop);
    } else {
        root = parseText(data.constData(), data.constData() + data.size(), stop);
    }
    if (stopped(stop)) {
        return {std::nullopt, QStringLiteral("stopped")};
    }
    if (!root) {
        return {std::nullopt, QStringLiteral("not_icalendar")};
    }
    const icalcomponent_kind kind = icalcomponent_isa(root.get());
    if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) {
        return {std::nullopt, QStringLiteral("not_icalendar")};
    }
    dropUnboundedTimeZones(root.get());
    const QString ownName = kind == ICAL_VCALENDAR_COMPONENT ? calendarName(root.get()) : QString();
    const QString title = ownName.isEmpty() ? calendarTitle : ownName;
    ICalendarItems items;
    try {
        budget.check();
        const Components components(std::move(root), &data, std::move(outline), stop);
        Reader events(components, reader.localZone(), windowStart.toUTC(), windowEnd.toUTC(), reader.limits(),
                      budget);
        events.readEvents(title, items.events);
        events.readReminders(title, items.reminders);
        items.cutRecurrences = events.cutRecurrences();
    } catch (const ReadEnded& ended) {
        return {std::nullopt, ended.reason};
    }
    return {std::move(items), {}};
}

} // namespace vellomark
