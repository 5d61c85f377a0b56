/*
 * Reads an agent's hook configuration as JSON and writes a changed version that leaves the
 * untouched text byte for byte as it was. read scans the raw text once, notes repeated keys, swaps
 * numbers that Qt's reader could not hold for unique marker strings and hands the result to that
 * reader. The original text, the parsed root and the swapped numbers are kept together. edited
 * passes them to an Editor, which compares the parsed root with the wanted one while walking the
 * text, copies what is equal and writes the rest in the file's own style.
 */
#include "AgentMonitoring/Core/HookConfigurationDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellomark {

namespace {

// Deeper than Qt's reader goes: the file is not read.
constexpr std::size_t kMaximumDepth = 1024;

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// Accepts more than a valid number needs, so that text such as 1-2 is gathered whole; isJsonNumber
// then judges its shape.
bool isNumberCharacter(char ch)
{
    return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'e' || ch == 'E';
}

// Whether `literal` is a number as JSON writes one: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(const QByteArray& literal)
{
    qsizetype at = 0;
    const qsizetype size = literal.size();
    const auto digits = [&] {
        const qsizetype start = at;
        while (at < size && literal.at(at) >= '0' && literal.at(at) <= '9') {
            ++at;
        }
        return at - start;
    };
    if (at < size && literal.at(at) == '-') {
        ++at;
    }
    // A leading zero must stand alone: in 01 the zero is taken, the 1 is left over, and the final
    // comparison of `at` with the size fails.
    if (at < size && literal.at(at) == '0') {
        ++at;
    } else if (digits() == 0) {
        return false;
    }
    if (at < size && literal.at(at) == '.') {
        ++at;
        if (digits() == 0) {
            return false;
        }
    }
    if (at < size && (literal.at(at) == 'e' || literal.at(at) == 'E')) {
        ++at;
        if (at < size && (literal.at(at) == '+' || literal.at(at) == '-')) {
            ++at;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return at == size;
}

// Whether Qt's reader would change the value of this number literal, or refuse it.
bool needsSettingAside(const QByteArray& literal)
{
    if (!isJsonNumber(literal)) {
        return false; // no number: the reader refuses the text
    }
    const bool integer = !literal.contains('.') && !literal.contains('e') && !literal.contains('E');
    bool ok = false;
    if (integer) {
        // 9223372036854775807 fits a qint64 and is left to Qt's reader; 9223372036854775809 does
        // not fit, would be rounded as a double, and is set aside.
        literal.toLongLong(&ok);
        return !ok;
    }
    const double value = literal.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return true;
    }
    if (value == 0) {
        // A tiny number that a double holds only as zero.
        for (const char ch : literal) {
            // Digits after the exponent letter do not count: 0.0e5 is a true zero, while 1e-400
            // has a 1 before the e and is set aside.
            if (ch == 'e' || ch == 'E') {
                break;
            }
            if (ch >= '1' && ch <= '9') {
                return true;
            }
        }
    }
    return false;
}

// The text of a string token (with its quotes) as the key it names.
QString keyOf(const QByteArray& token)
{
    if (!token.contains('\\')) {
        return QString::fromUtf8(token.mid(1, token.size() - 2));
    }
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + token + ']');
    return wrapped.isArray() ? wrapped.array().at(0).toString() : QString::fromUtf8(token);
}

// One bracket still open during the scan. expectsKey is true from an opening brace or a comma
// until the next string, which is how a key is told from a string value; arrays leave it false.
struct Frame {
    bool object = false;
    bool expectsKey = false;
    QSet<QString> keys;
};

} // namespace

std::optional<HookConfigurationDocument> HookConfigurationDocument::read(const QByteArray& data)
{
    HookConfigurationDocument document;
    QString nonce;
    // The nonce is drawn again while the text contains it, so the marker prefix is not text that
    // the file already holds.
    do {
        nonce = QUuid::createUuid().toString(QUuid::Id128);
    } while (data.contains(nonce.toLatin1()));
    document.markerPrefix_ = QStringLiteral("vellomark-number-") + nonce + u'-';
    const QByteArray marker = document.markerPrefix_.toLatin1();

    // One pass over the text: keys per object, and numbers that must not reach Qt's reader.
    // Text that is no JSON is left for the reader to refuse.
    QByteArray rewritten;
    qsizetype copied = 0;
    std::vector<Frame> frames;
    const qsizetype size = data.size();
    qsizetype at = 0;
    while (at < size) {
        const char ch = data.at(at);
        if (ch == '"') {
            qsizetype end = at + 1;
            while (end < size && data.at(end) != '"') {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string. If the text stops in an escape, `end` may pass `size`, which the
                // check below catches.
                end += data.at(end) == '\\' ? 2 : 1;
            }
            if (end >= size) {
                break;
            }
            if (!frames.empty() && frames.back().object && frames.back().expectsKey) {
                // Qt's object drops a byte-order mark that begins a key from its name but not
                // from its identity: it would hold two members that both read "hooks".
                if (data.mid(at + 1, kByteOrderMark.size()) == kByteOrderMark) {
                    return std::nullopt;
                }
                Frame& frame = frames.back();
                const QString key = keyOf(data.mid(at, end + 1 - at));
                if (frame.keys.contains(key)) {
                    document.hasDuplicateKeys_ = true;
                }
                frame.keys.insert(key);
                frame.expectsKey = false;
            }
            at = end + 1;
        } else if (ch == '{' || ch == '[') {
            // Checked before the push: 1024 open brackets are accepted and one more is refused.
            if (frames.size() >= kMaximumDepth) {
                return std::nullopt;
            }
            frames.push_back({ch == '{', ch == '{', {}});
            ++at;
        } else if (ch == '}' || ch == ']') {
            if (!frames.empty()) {
                frames.pop_back();
            }
            ++at;
        } else if (ch == ',') {
            if (!frames.empty() && frames.back().object) {
                frames.back().expectsKey = true;
            }
            ++at;
        } else if (ch == '-' || (ch >= '0' && ch <= '9')) {
            qsizetype end = at;
            while (end < size && isNumberCharacter(data.at(end))) {
                ++end;
            }
            const QByteArray literal = data.mid(at, end - at);
            // A number where a key belongs must stay as it is: quoting it would turn the invalid
            // {1e400:1} into an object that Qt accepts.
            const bool isValue = frames.empty() || !frames.back().object || !frames.back().expectsKey;
            if (isValue && needsSettingAside(literal)) {
                rewritten += data.mid(copied, at - copied);
                // For {"n":1e400} the reader gets the marker with index 0 in quotes, and
                // numbers_[0] is 1e400. The index is taken before the append, so the two agree.
                rewritten += '"' + marker + QByteArray::number(document.numbers_.size()) + '"';
                document.numbers_.append(literal);
                copied = end;
            }
            at = end;
        } else {
            ++at;
        }
    }
    rewritten += data.mid(copied);
    // The mark is cut from the rewritten copy only; text_ keeps it, so an edit writes it back.
    if (rewritten.startsWith(kByteOrderMark)) {
        rewritten.remove(0, kByteOrderMark.size());
        // Qt's reader would pass over a second one as well; the text would be no JSON.
        if (rewritten.startsWith(kByteOrderMark)) {
            return std::nullopt;
        }
    }

    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(rewritten, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject()) {
        return std::nullopt;
    }
    // root_ comes from the rewritten text and so holds marker strings where text_ has the numbers
    // set aside. The Editor relies on both describing the same members.
    document.root_ = parsed.object();
    document.text_ = data;
    return document;
}

namespace {

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// One member of an object (`key` from `start` to the colon, its value from `valueStart`) or
// one element of an array (`start` == `valueStart`), as it stands in the text.
struct Item {
    // `key` is decoded by keyOf and stays empty for an array element, as keyEnd stays 0. `end`
    // lies just past the value, before any white space or comma.
    QString key;
    qsizetype start = 0;
    qsizetype keyEnd = 0;
    qsizetype valueStart = 0;
    qsizetype end = 0;
};

// An object or array of the text: its brackets and its items.
struct Container {
    qsizetype open = 0;
    qsizetype close = 0;
    QList<Item> items;
};

// The keys of `object` in the order new members are written: those of a hook entry as the
// agents' documentation writes them, then the others by name.
QStringList orderedKeys(const QJsonObject& object)
{
    static const QStringList kFirst{QStringLiteral("version"), QStringLiteral("matcher"),
                                    QStringLiteral("hooks"),   QStringLiteral("type"),
                                    QStringLiteral("command"), QStringLiteral("timeout")};
    // QJsonObject lists its keys sorted, and the stable sort keeps that order for keys that share
    // the last rank: command, note, timeout, type become type, command, timeout, note.
    QStringList keys = object.keys();
    std::stable_sort(keys.begin(), keys.end(), [](const QString& left, const QString& right) {
        const qsizetype leftRank = kFirst.contains(left) ? kFirst.indexOf(left) : kFirst.size();
        const qsizetype rightRank = kFirst.contains(right) ? kFirst.indexOf(right) : kFirst.size();
        return leftRank < rightRank;
    });
    return keys;
}

// A member or element of a changed container: one of the text (its index) or a new one.
struct Piece {
    // -1 marks a new piece. The index lets separator find the text that stood beside an old one.
    qsizetype original = -1;
    QByteArray text;
};

} // namespace

// Edits the text of a document that has been read, so it is valid JSON already.
class HookConfigurationDocument::Editor {
public:
    // Learns the file's style: the line ending from the text, then from the root object the
    // indentation step, the text around the colon and, for a root on one line, the separator. An
    // empty root teaches none of these last three, so the defaults of the fields hold.
    explicit Editor(const HookConfigurationDocument& document)
        : document_(document), text_(document.text_), size_(document.text_.size())
    {
        const qsizetype newline = text_.indexOf('\n');
        newline_ = newline > 0 && text_.at(newline - 1) == '\r' ? QByteArray("\r\n") : QByteArray("\n");
        rootOpen_ = skipSpace(text_.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0);
        root_ = scan(rootOpen_);
        if (!root_.items.isEmpty()) {
            const Item& first = root_.items.first();
            const QByteArray colon = text_.mid(first.keyEnd, first.valueStart - first.keyEnd);
            // A file that writes "a" : 1 gives a colon with a space on both sides. A colon text
            // that spans lines is passed over, as it would break each new member in two.
            if (!colon.contains('\n')) {
                colon_ = colon;
            }
            pretty_ = isPretty(root_);
            if (pretty_) {
                const QByteArray outer = lineIndent(rootOpen_);
                QByteArray inner = childIndent(root_);
                // With the root at column 0 and its members after four spaces the unit is four
                // spaces; members not indented further than the brace leave the default.
                if (inner.startsWith(outer) && inner.size() > outer.size()) {
                    unit_ = inner.mid(outer.size());
                }
            } else if (root_.items.size() >= 2) {
                compactSeparator_ = separatorAfter(root_, 0);
            }
        }
    }

    // The text before and after the root braces is copied, so a byte-order mark and a final line
    // break survive.
    QByteArray edited(const QJsonObject& root)
    {
        return text_.left(rootOpen_) + patchedContainer(root_, document_.root_, root) +
               text_.mid(root_.close + 1);
    }

private:
    qsizetype skipSpace(qsizetype at) const
    {
        while (at < size_ && isSpace(text_.at(at))) {
            ++at;
        }
        return at;
    }

    // From the opening quote to just after the closing one.
    qsizetype skipString(qsizetype at) const
    {
        ++at;
        while (at < size_ && text_.at(at) != '"') {
            at += text_.at(at) == '\\' ? 2 : 1;
        }
        return std::min(at + 1, size_);
    }

    // Answers the offset just past the value. Strings are skipped as a whole, so a bracket inside
    // one does not count: in ["]"] the depth reaches 0 at the last bracket.
    qsizetype skipValue(qsizetype at) const
    {
        const char first = at < size_ ? text_.at(at) : '\0';
        if (first == '"') {
            return skipString(at);
        }
        if (first == '{' || first == '[') {
            qsizetype depth = 0;
            while (at < size_) {
                const char ch = text_.at(at);
                if (ch == '"') {
                    at = skipString(at);
                    continue;
                }
                if (ch == '{' || ch == '[') {
                    ++depth;
                } else if ((ch == '}' || ch == ']') && --depth == 0) {
                    return at + 1;
                }
                ++at;
            }
            return size_;
        }
        while (at < size_) {
            const char ch = text_.at(at);
            if (isSpace(ch) || ch == ',' || ch == '}' || ch == ']') {
                break;
            }
            ++at;
        }
        return at;
    }

    // The object or array whose opening bracket is at `open`.
    Container scan(qsizetype open) const
    {
        // Finds one level only; a nested value is a single item and is scanned in turn when
        // patched descends into it.
        Container container;
        container.open = open;
        const bool object = text_.at(open) == '{';
        qsizetype at = skipSpace(open + 1);
        while (at < size_ && text_.at(at) != '}' && text_.at(at) != ']') {
            Item item;
            item.start = at;
            if (object) {
                item.keyEnd = skipString(at);
                item.key = keyOf(text_.mid(at, item.keyEnd - at));
                at = skipSpace(skipSpace(item.keyEnd) + 1); // past the colon
            }
            item.valueStart = at;
            item.end = skipValue(at);
            container.items.append(item);
            at = skipSpace(item.end);
            if (at < size_ && text_.at(at) == ',') {
                at = skipSpace(at + 1);
            }
        }
        container.close = std::min(at, size_ - 1);
        return container;
    }

    // The white space that begins the line holding `at`.
    QByteArray lineIndent(qsizetype at) const
    {
        // The test for 0 is needed because lastIndexOf with -1 would search from the end of the
        // text. When no line break is found, -1 plus 1 gives 0, the first line.
        qsizetype start = at > 0 ? text_.lastIndexOf('\n', at - 1) + 1 : 0;
        if (start == 0 && text_.startsWith(kByteOrderMark)) {
            start = kByteOrderMark.size();
        }
        qsizetype end = start;
        while (end < size_ && (text_.at(end) == ' ' || text_.at(end) == '\t')) {
            ++end;
        }
        return text_.mid(start, end - start);
    }

    // Whether the container writes each item on a line of its own.
    bool isPretty(const Container& container) const
    {
        if (container.items.isEmpty()) {
            return pretty_;
        }
        return leadingOf(container).contains('\n');
    }

    QByteArray leadingOf(const Container& container) const
    {
        return text_.mid(container.open + 1, container.items.first().start - container.open - 1);
    }

    // The indentation of the container's items.
    QByteArray childIndent(const Container& container) const
    {
        if (!container.items.isEmpty()) {
            const QByteArray leading = leadingOf(container);
            const qsizetype newline = leading.lastIndexOf('\n');
            if (newline >= 0) {
                return leading.mid(newline + 1);
            }
        }
        return lineIndent(container.open) + unit_;
    }

    // The text between item `index` and the next.
    QByteArray separatorAfter(const Container& container, qsizetype index) const
    {
        const Item& item = container.items.at(index);
        return text_.mid(item.end, container.items.at(index + 1).start - item.end);
    }

    // Prefers separators the file already has: first the one after the previous piece, then the
    // one before the current piece. Appending c to a, b in a file with one member per line finds
    // neither between b and c, so a comma, a line break and the indent are put together.
    QByteArray separator(const Container& container, const Piece& previous, const Piece& current, bool pretty,
                         const QByteArray& indent) const
    {
        const qsizetype count = container.items.size();
        if (previous.original >= 0 && previous.original + 1 < count) {
            return separatorAfter(container, previous.original);
        }
        if (current.original >= 1) {
            return separatorAfter(container, current.original - 1);
        }
        if (pretty) {
            return ',' + newline_ + indent;
        }
        return count >= 2 ? separatorAfter(container, 0) : compactSeparator_;
    }

    // The text of the value from `start` to `end`, changed from `before` to `after`.
    QByteArray patched(qsizetype start, qsizetype end, const QJsonValue& before, const QJsonValue& after,
                       bool pretty)
    {
        // Equal values keep their bytes, so an untouched 1.0 is not rewritten as 1 and the white
        // space inside an untouched object stays.
        if (before == after) {
            return text_.mid(start, end - start);
        }
        const char first = text_.at(start);
        // The bracket in the text is checked beside both types because, with a repeated key, the
        // parsed value may belong to another member than this text. Where they do not fit, the
        // value is written anew as a whole.
        if ((first == '{' && before.isObject() && after.isObject()) ||
            (first == '[' && before.isArray() && after.isArray())) {
            return patchedContainer(scan(start), before, after);
        }
        return written(after, lineIndent(start), pretty);
    }

    // Works in two steps: first it collects the pieces that `after` asks for, old ones by index
    // and new ones as text, then it joins them with separators. `pretty` and `indent` come from
    // this container, so a one-line array in a multi-line file stays on one line.
    QByteArray patchedContainer(const Container& container, const QJsonValue& before, const QJsonValue& after)
    {
        const bool pretty = isPretty(container);
        const QByteArray indent = childIndent(container);
        const QList<Item>& items = container.items;
        std::vector<Piece> pieces;
        if (after.isObject()) {
            const QJsonObject was = before.toObject();
            const QJsonObject is = after.toObject();
            QSet<QString> seen;
            for (qsizetype index = 0; index < items.size(); ++index) {
                const Item& item = items.at(index);
                seen.insert(item.key);
                if (is.contains(item.key)) {
                    pieces.push_back({index, text_.mid(item.start, item.valueStart - item.start) +
                                                 patched(item.valueStart, item.end, was.value(item.key),
                                                         is.value(item.key), pretty)});
                }
            }
            for (const QString& key : orderedKeys(is)) {
                if (!seen.contains(key)) {
                    pieces.push_back(
                        {-1, writtenString(key) + colon_ + written(is.value(key), indent, pretty)});
                }
            }
        } else {
            // Elements that stay keep their text and order; the others are new.
            const QJsonArray was = before.toArray();
            const QJsonArray is = after.toArray();
            // The search below pairs was.at(i) with items.at(i), which needs equal counts;
            // otherwise it starts at the end and all elements are written anew.
            qsizetype next = was.size() == items.size() ? 0 : items.size();
            for (const QJsonValue& element : is) {
                // From [A, B, C] to [A, C, D]: A matches 0, C matches 2 and passes over B, which
                // is dropped, and D finds nothing and is new. For [C, A] the A would be written
                // anew, since `next` never moves back.
                qsizetype found = next;
                while (found < items.size() && was.at(found) != element) {
                    ++found;
                }
                if (found < items.size()) {
                    const Item& item = items.at(found);
                    pieces.push_back({found, text_.mid(item.start, item.end - item.start)});
                    next = found + 1;
                } else {
                    pieces.push_back({-1, written(element, indent, pretty)});
                }
            }
        }

        QByteArray result(1, text_.at(container.open));
        // With all items removed the brackets close up, as in {}; a container that was empty
        // before keeps whatever white space it had.
        if (pieces.empty()) {
            if (items.isEmpty()) {
                result += text_.mid(container.open + 1, container.close - container.open - 1);
            }
        } else {
            result += items.isEmpty() ? (pretty ? newline_ + indent : QByteArray()) : leadingOf(container);
            for (std::size_t index = 0; index < pieces.size(); ++index) {
                if (index > 0) {
                    result += separator(container, pieces[index - 1], pieces[index], pretty, indent);
                }
                result += pieces[index].text;
            }
            // In a multi-line file an empty {} that gains a member thus becomes a brace, the
            // indented member and a closing brace on its own line.
            if (items.isEmpty()) {
                result += pretty ? newline_ + lineIndent(container.open) : QByteArray();
            } else {
                result += text_.mid(items.last().end, container.close - items.last().end);
            }
        }
        result += text_.at(container.close);
        return result;
    }

    // A new value, written in the file's style on a line indented by `indent`.
    QByteArray written(const QJsonValue& value, const QByteArray& indent, bool pretty) const
    {
        switch (value.type()) {
        case QJsonValue::Object:
        case QJsonValue::Array: {
            const bool object = value.isObject();
            const QJsonObject members = value.toObject();
            const QStringList keys = orderedKeys(members);
            const QJsonArray elements = value.toArray();
            const qsizetype count = object ? members.size() : elements.size();
            QByteArray text(1, object ? '{' : '[');
            // A nested value gets `inner` as its own indent, so each level goes one unit deeper
            // and its closing bracket lines up with the line it began on.
            const QByteArray inner = indent + unit_;
            for (qsizetype index = 0; index < count; ++index) {
                if (index > 0) {
                    text += pretty ? QByteArray(",") : compactSeparator_;
                }
                if (pretty) {
                    text += newline_ + inner;
                }
                if (object) {
                    text += writtenString(keys.at(index)) + colon_ +
                            written(members.value(keys.at(index)), inner, pretty);
                } else {
                    text += written(elements.at(index), inner, pretty);
                }
            }
            if (pretty && count > 0) {
                text += newline_ + indent;
            }
            text += object ? '}' : ']';
            return text;
        }
        case QJsonValue::String: {
            const QString string = value.toString();
            // A marker string gives back the literal it replaced, without quotes: index 0 becomes
            // 1e400 if that was the first number set aside. A string whose rest is not a valid
            // index is written as an ordinary string.
            if (string.startsWith(document_.markerPrefix_)) {
                bool ok = false;
                const qsizetype index = string.mid(document_.markerPrefix_.size()).toLongLong(&ok);
                if (ok && index >= 0 && index < document_.numbers_.size()) {
                    return document_.numbers_.at(index);
                }
            }
            return writtenString(string);
        }
        case QJsonValue::Double: {
            const double number = value.toDouble();
            // Below 2 to the power of 53 whole doubles are exact, so 30.0 is written as 30. Other
            // finite values get 17 digits, enough to read back the same double; JSON has no
            // infinity or NaN, so those become null.
            if (std::isfinite(number) && std::floor(number) == number &&
                std::fabs(number) < 9007199254740992.0) {
                return QByteArray::number(static_cast<qint64>(number));
            }
            return std::isfinite(number) ? QByteArray::number(number, 'g', 17) : QByteArray("null");
        }
        case QJsonValue::Bool:
            return value.toBool() ? "true" : "false";
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
        }
        return "null";
    }

    // A string as JSON writes it: quotes, backslashes and control characters escaped, the
    // rest (slashes too) as it is.
    static QByteArray writtenString(const QString& string)
    {
        QString escaped = QStringLiteral("\"");
        for (const QChar ch : string) {
            switch (ch.unicode()) {
            case '"':
                escaped += QStringLiteral("\\\"");
                break;
            case '\\':
                escaped += QStringLiteral("\\\\");
                break;
            case '\n':
                escaped += QStringLiteral("\\n");
                break;
            case '\r':
                escaped += QStringLiteral("\\r");
                break;
            case '\t':
                escaped += QStringLiteral("\\t");
                break;
            default:
                if (ch.unicode() < 0x20) {
                    escaped += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
                } else {
                    escaped += ch;
                }
            }
        }
        escaped += u'"';
        return escaped.toUtf8();
    }

    const HookConfigurationDocument& document_;
    const QByteArray& text_;
    const qsizetype size_;
    QByteArray newline_;
    QByteArray unit_ = "  ";
    QByteArray colon_ = ": ";
    QByteArray compactSeparator_ = ", ";
    bool pretty_ = true;
    qsizetype rootOpen_ = 0;
    Container root_;
};

QByteArray HookConfigurationDocument::edited(const QJsonObject& root) const
{
    // `root` should be made from the root that was read here, since marker strings are looked up
    // in this document's numbers_. The document itself does not change, so a second call starts
    // again from the text as read.
    return Editor(*this).edited(root);
}

} // namespace vellomark
