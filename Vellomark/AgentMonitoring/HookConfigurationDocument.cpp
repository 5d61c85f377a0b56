/*
 * Parses configuration bytes into a JSON object while keeping numbers that Qt's reader would
 * alter, and turns such an object back into text. read() scans the bytes once, noting repeated
 * keys and swapping those numbers for marker strings, then hands the rewritten text to Qt's
 * parser. serialised() goes the other way, using the marker prefix and number list that read()
 * stored. A root holding markers therefore only makes sense to the document that produced it.
 */
#include "AgentMonitoring/HookConfigurationDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <vector>

namespace vellomark {

namespace {

// Deeper than Qt's reader goes: the file is not read.
constexpr std::size_t kMaximumDepth = 1024;

// Takes in malformed runs such as 1-2 too, so that isJsonNumber judges the whole run as one
// literal.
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
    // A leading zero stands alone: for 012 the cursor stops after the 0, and the final length
    // check fails.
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
    // 9223372036854775807 still fits a qint64 and stays; 9223372036854775808 does not and is set
    // aside.
    if (integer) {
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
            // Only digits before the exponent count: 1e-400 is not really zero, but 0e5 is,
            // whatever its exponent.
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

// One open object or array during the scan. In an object, expectsKey is true after the opening
// brace and after each comma, and false once the key is read; this tells key strings from value
// strings.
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
    // Drawn again until the input lacks it, so that a string already spelled out in the file is
    // not taken for a marker.
    do {
        nonce = QUuid::createUuid().toString(QUuid::Id128);
    } while (data.contains(nonce.toLatin1()));
    document.markerPrefix_ = QStringLiteral("vellomark-number-") + nonce + u'-';
    const QByteArray marker = document.markerPrefix_.toLatin1();

    // One pass over the text: keys per object, and numbers that must not reach Qt's reader.
    // Text that is no JSON is left for the reader to refuse.
    QByteArray rewritten;
    // End of the input already carried into `rewritten`; unchanged bytes are copied in one piece
    // when the next number is replaced.
    qsizetype copied = 0;
    std::vector<Frame> frames;
    const qsizetype size = data.size();
    qsizetype at = 0;
    while (at < size) {
        const char ch = data.at(at);
        if (ch == '"') {
            qsizetype end = at + 1;
            while (end < size && data.at(end) != '"') {
                // A backslash takes the next byte with it, so an escaped quote does not end the
                // string. This can step past the end of the data.
                end += data.at(end) == '\\' ? 2 : 1;
            }
            if (end >= size) {
                break;
            }
            if (!frames.empty() && frames.back().object && frames.back().expectsKey) {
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
            if (frames.size() >= kMaximumDepth) {
                return std::nullopt;
            }
            frames.push_back({ch == '{', ch == '{', {}});
            ++at;
        } else if (ch == '}' || ch == ']') {
            // A stray closing bracket must not pop an empty stack; Qt's parser refuses such text
            // later.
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
            // A number where a key is due is not JSON. Replacing it would turn {1e999: 2} into a
            // valid object with a marker as its key.
            const bool isValue = frames.empty() || !frames.back().object || !frames.back().expectsKey;
            if (isValue && needsSettingAside(literal)) {
                rewritten += data.mid(copied, at - copied);
                // The index is the number's position in numbers_, so the marker has to be written
                // before the literal is appended.
                rewritten += '"' + marker + QByteArray::number(document.numbers_.size()) + '"';
                document.numbers_.append(literal);
                copied = end;
            }
            at = end;
        } else {
            ++at;
        }
    }
    // The rest after the last replacement, or the whole input when nothing was replaced.
    rewritten += data.mid(copied);

    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(rewritten, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject()) {
        return std::nullopt;
    }
    document.root_ = parsed.object();
    return document;
}

// Writes the whole root in Qt's indented layout, not in that of the text read, with exactly one
// line end at the close.
QByteArray HookConfigurationDocument::serialised(const QJsonObject& root) const
{
    QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
    while (text.endsWith('\n') || text.endsWith(' ')) {
        text.chop(1);
    }
    text.append('\n');
    if (numbers_.isEmpty()) {
        return text;
    }
    // Each marker string, quotes included, becomes its number again.
    const QByteArray marker = '"' + markerPrefix_.toLatin1();
    QByteArray restored;
    restored.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype found = text.indexOf(marker); found >= 0; found = text.indexOf(marker, copied)) {
        qsizetype end = found + marker.size();
        while (end < text.size() && text.at(end) >= '0' && text.at(end) <= '9') {
            ++end;
        }
        bool ok = false;
        const qsizetype index = text.mid(found + marker.size(), end - found - marker.size()).toLongLong(&ok);
        // A string that merely starts like a marker, or whose index is out of range, stays as it
        // is. Moving `copied` to `end` lets the search go on behind it.
        if (!ok || end >= text.size() || text.at(end) != '"' || index < 0 || index >= numbers_.size()) {
            restored += text.mid(copied, end - copied);
            copied = end;
            continue;
        }
        restored += text.mid(copied, found - copied);
        restored += numbers_.at(index);
        // Skips the closing quote as well, so the number stands bare: a marker ending in -0"
        // becomes the first stored literal, for example 1e999.
        copied = end + 1;
    }
    restored += text.mid(copied);
    return restored;
}

} // namespace vellomark
