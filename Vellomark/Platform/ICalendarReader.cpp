#include "Platform/ICalendarReader.h"

#include "Platform/ICalendarParse.h"
#include "Platform/LoadableModule.h"

#include <cstring>

#ifdef VELLOMARK_ICALENDAR_PARSER_LINKED
extern "C" void vellomark_parse_icalendar(const vellomark::ICalendarReader&, const QByteArray&,
                                          std::chrono::steady_clock::time_point, const QDateTime&,
                                          const QDateTime&, const QString&, const std::atomic<bool>*,
                                          vellomark::ICalendarReadResult*);
#endif

namespace vellomark {

namespace {

bool stopped(const std::atomic<bool>* stop)
{
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

QByteArray propertyName(const QByteArray& start)
{
    qsizetype length = 0;
    while (length < start.size() && start[length] != ':' && start[length] != ';') {
        ++length;
    }
    return start.left(length).toUpper();
}

// The name of a property from its first bytes, and its value upper-cased (a component's
// name after BEGIN or END).
std::pair<QByteArray, QByteArray> nameAndValue(const QByteArray& head)
{
    const qsizetype colon = head.indexOf(':');
    return {propertyName(head), colon < 0 ? QByteArray() : head.mid(colon + 1).trimmed().toUpper()};
}

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether a line that holds a NUL byte was `keyword` (BEGIN or END) followed by its colon:
// the byte was put in between, or took the place of one letter or of the colon.
bool looksLike(const QByteArray& head, const QByteArray& keyword)
{
    QByteArray bare = head;
    bare.replace('\0', QByteArray());
    if (bare.toUpper().startsWith(keyword + ':')) {
        return true;
    }
    if (head.size() <= keyword.size()) {
        return false;
    }
    int replaced = 0;
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        if (head[i] == '\0') {
            ++replaced;
        } else if (asciiUpper(head[i]) != keyword[i]) {
            return false;
        }
    }
    const char separator = head[keyword.size()];
    replaced += separator == '\0' ? 1 : 0;
    return replaced <= 1 && (separator == ':' || separator == ';' || separator == '\0');
}

// Whether `value` (what follows BEGIN or END on a line with a NUL byte) was `name`: the byte
// was put in or took the place of one letter.
bool valueLooksLike(const QByteArray& value, const QByteArray& name)
{
    QByteArray bare = value;
    bare.replace('\0', QByteArray());
    if (bare.trimmed().toUpper() == name) {
        return true;
    }
    const QByteArray trimmed = value.trimmed();
    if (trimmed.size() != name.size() || trimmed.count('\0') > 1) {
        return false;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (trimmed[i] != '\0' && asciiUpper(trimmed[i]) != name[i]) {
            return false;
        }
    }
    return true;
}

// The component that a BEGIN line with a NUL byte opens, when it opens one that a calendar
// file has outermost: VCALENDAR, or a lone VEVENT or VTODO. Nothing when it cannot be told.
std::optional<QByteArray> outermostName(const QByteArray& head)
{
    // What follows "BEGIN:", with the byte in the value or in place of a letter or the colon
    // before it, or with the byte put in before the colon.
    for (const char* name : {"VCALENDAR", "VEVENT", "VTODO"}) {
        if (valueLooksLike(head.mid(6), QByteArray(name)) || valueLooksLike(head.mid(7), QByteArray(name))) {
            return QByteArray(name);
        }
    }
    return std::nullopt;
}

enum class LineKind { Begin, End, Other };

// What a property is to the nesting: a component's BEGIN, its END, or neither.
LineKind kindOf(const QByteArray& head, bool unreadable)
{
    if (unreadable) {
        return looksLike(head, "BEGIN") ? LineKind::Begin
               : looksLike(head, "END") ? LineKind::End
                                        : LineKind::Other;
    }
    const QByteArray name = propertyName(head);
    return name == "BEGIN" ? LineKind::Begin : name == "END" ? LineKind::End : LineKind::Other;
}

// `data` without what libical cannot read: it reads each line as a C string, so a NUL byte
// would cut the text there. A property (with its continuation lines) that holds one is left
// out; so is a whole component whose BEGIN or END line holds one. Components are followed by
// their depth, as libical follows them (any END closes the innermost open component), never
// by their names, which a NUL byte may have spoilt: exactly the broken component goes, and
// what follows it is read. The outermost component (the calendar) is kept when its own
// BEGIN or END line holds the byte, as far as its name can still be told: those lines are
// written anew. `dropped` counts the properties and components left out and the lines
// written anew.
QByteArray withoutUnreadableParts(const QByteArray& data, int& dropped)
{
    // Where each open component's BEGIN line starts in the result (-1 for one left out).
    std::vector<qsizetype> open;
    // The depth of the component being left out, while one is.
    std::optional<std::size_t> leftOut;
    // The name the open outermost component was written with.
    QByteArray outermost;
    QByteArray readable;
    readable.reserve(data.size());
    auto lineEnd = [&data](qsizetype from) {
        const qsizetype newline = data.indexOf('\n', from);
        return newline < 0 ? data.size() : newline + 1;
    };
    qsizetype position = 0;
    while (position < data.size()) {
        qsizetype end = lineEnd(position);
        while (end < data.size() && (data[end] == ' ' || data[end] == '\t')) {
            end = lineEnd(end);
        }
        const QByteArray property = data.mid(position, end - position);
        position = end;
        const bool unreadable = property.contains('\0');
        const QByteArray head = property.left(80);
        switch (kindOf(head, unreadable)) {
        case LineKind::Begin:
            if (leftOut) {
                open.push_back(-1);
            } else if (const auto name = unreadable && open.empty() ? outermostName(head) : std::nullopt) {
                outermost = *name;
                open.push_back(readable.size());
                readable += "BEGIN:" + outermost + "\r\n";
                ++dropped;
            } else if (unreadable) {
                leftOut = open.size();
                open.push_back(-1);
                ++dropped;
            } else {
                if (open.empty()) {
                    outermost = nameAndValue(head).second;
                }
                open.push_back(readable.size());
                readable += property;
            }
            break;
        case LineKind::End:
            if (open.empty()) {
                // Closes nothing: libical makes of it what it does of any stray line.
                if (unreadable) {
                    ++dropped;
                } else {
                    readable += property;
                }
                break;
            }
            {
                const qsizetype at = open.back();
                open.pop_back();
                if (leftOut) {
                    if (*leftOut == open.size()) {
                        leftOut.reset();
                    }
                } else if (unreadable && open.empty()) {
                    readable += "END:" + outermost + "\r\n";
                    ++dropped;
                } else if (unreadable) {
                    readable.truncate(at);
                    ++dropped;
                } else {
                    readable += property;
                }
            }
            break;
        case LineKind::Other:
            if (leftOut) {
                break;
            }
            if (unreadable) {
                ++dropped;
            } else {
                readable += property;
            }
            break;
        }
    }
    return readable;
}

// The parser's entry: in the calendar module, loaded with the first text read (see
// ICalendarParse.h), or the module's entry itself in a program built with it (the fuzzer).
ICalendarParseEntry parser()
{
#ifdef VELLOMARK_ICALENDAR_PARSER_LINKED
    return &vellomark_parse_icalendar;
#else
    static const auto entry = reinterpret_cast<ICalendarParseEntry>(
        LoadableModule::resolve(kICalendarModuleFileName, kICalendarParseEntry));
    return entry;
#endif
}

} // namespace

ICalendarReader::ICalendarReader(QTimeZone localZone, Limits limits, MonotonicClock clock)
    : localZone_(std::move(localZone)), limits_(limits), clock_(std::move(clock))
{
}

std::optional<QString> ICalendarReader::checkShape(const QByteArray& data) const
{
    if (data.contains('\0')) {
        return QStringLiteral("not_icalendar");
    }
    // The open components by name. An END that does not close the innermost one is taken as
    // closing nothing, so the depth counted is never below the parser's.
    QList<QByteArray> open;
    int components = 0;
    qsizetype propertyBytes = 0;
    // The first bytes of the current property, unfolded: its name and the start of its value.
    // A large text has hundreds of thousands of properties: only BEGIN and END lines cost
    // more than a look at their first bytes.
    constexpr qsizetype kHeadBytes = 80;
    char headBytes[kHeadBytes];
    qsizetype headLength = 0;
    auto finishProperty = [&]() -> std::optional<QString> {
        qsizetype nameLength = 0;
        while (nameLength < headLength && headBytes[nameLength] != ':' && headBytes[nameLength] != ';') {
            ++nameLength;
        }
        if (!(nameLength == 5 && qstrnicmp(headBytes, "BEGIN", 5) == 0) &&
            !(nameLength == 3 && qstrnicmp(headBytes, "END", 3) == 0)) {
            return std::nullopt;
        }
        const auto [name, value] = nameAndValue(QByteArray(headBytes, headLength));
        if (name == "BEGIN") {
            if (++components > limits_.maxComponents) {
                return QStringLiteral("too_many_components");
            }
            open.append(value);
            if (open.size() > limits_.maxNestingDepth) {
                return QStringLiteral("too_deep");
            }
        } else if (name == "END" && !open.isEmpty() && open.last() == value) {
            open.removeLast();
        }
        return std::nullopt;
    };
    qsizetype position = 0;
    while (position < data.size()) {
        qsizetype newline = data.indexOf('\n', position);
        if (newline < 0) {
            newline = data.size();
        }
        qsizetype length = newline - position;
        if (length > limits_.maxLineBytes) {
            return QStringLiteral("line_too_long");
        }
        const char* line = data.constData() + position;
        if (length > 0 && line[length - 1] == '\r') {
            --length;
        }
        // libical unfolds a line that starts with a space or a tab into the one before.
        const bool continues = length > 0 && (line[0] == ' ' || line[0] == '\t');
        if (continues) {
            propertyBytes += length - 1;
            const qsizetype taken = std::min(kHeadBytes - headLength, length - 1);
            std::memcpy(headBytes + headLength, line + 1, static_cast<std::size_t>(taken));
            headLength += taken;
        } else {
            if (auto refusal = finishProperty()) {
                return refusal;
            }
            propertyBytes = length;
            headLength = std::min(kHeadBytes, length);
            std::memcpy(headBytes, line, static_cast<std::size_t>(headLength));
        }
        if (propertyBytes > limits_.maxPropertyBytes) {
            return QStringLiteral("line_too_long");
        }
        position = newline + 1;
    }
    return finishProperty();
}

ICalendarReadResult ICalendarReader::read(const QByteArray& data, const QDateTime& windowStart,
                                          const QDateTime& windowEnd, const QString& calendarTitle,
                                          const std::atomic<bool>* stop,
                                          std::optional<std::chrono::steady_clock::time_point> deadline) const
{
    std::chrono::steady_clock::time_point textDeadline = clock_() + limits_.textBudget;
    if (deadline && *deadline < textDeadline) {
        textDeadline = *deadline;
    }
    if (stopped(stop)) {
        return {std::nullopt, QStringLiteral("stopped")};
    }
    int dropped = 0;
    const QByteArray readable = data.contains('\0') ? withoutUnreadableParts(data, dropped) : data;
    if (readable.trimmed().isEmpty()) {
        return {std::nullopt, QStringLiteral("not_icalendar")};
    }
    if (const std::optional<QString> refusal = checkShape(readable)) {
        return {std::nullopt, *refusal};
    }
    const ICalendarParseEntry parse = parser();
    if (parse == nullptr) {
        return {std::nullopt, QStringLiteral("reader_unavailable")};
    }
    ICalendarReadResult result;
    parse(*this, readable, textDeadline, windowStart, windowEnd, calendarTitle, stop, &result);
    if (result.items) {
        result.items->unreadableParts = dropped;
    }
    return result;
}

} // namespace vellomark
