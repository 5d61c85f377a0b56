#include "AgentMonitoring/Core/AgentBridgeEnvelopeValidator.h"

#include "Core/JsonCoding.h"
#include "Core/TextMetrics.h"

#include <QChar>

#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace vellomark {

namespace {

// ---- Characters -------------------------------------------------------------------

// Calls `visit` with each Unicode scalar of `text` until it returns false; returns whether
// every scalar was visited. Decoded JSON text never holds a lone surrogate.
template <typename Visit> bool everyScalar(const QString& text, Visit visit)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t scalar = text.at(i).unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        if (!visit(scalar)) {
            return false;
        }
    }
    return true;
}

bool isControl(char32_t scalar)
{
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isLineBreak(char32_t scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

bool isWhiteSpace(char32_t scalar)
{
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || isLineBreak(scalar);
}

bool hasLengthBetweenOneAnd(const QString& text, qsizetype limit)
{
    const qsizetype count = graphemeCount(text);
    return count >= 1 && count <= limit;
}

// ---- Dates --------------------------------------------------------------------------

// An internet date-time in ASCII digits ("2026-01-05T09:00:00Z", with or without a
// fraction of a second, "Z" or a numeric offset), as UTC in the years 1 to 9999.
std::optional<QDateTime> parseOccurredAt(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return std::nullopt;
        }
    }
    const auto date = dateFromIso8601(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                                      FractionalSeconds::Accepted);
    if (!date || date->date().year() < 1 || date->date().year() > 9999) {
        return std::nullopt;
    }
    return date;
}

// ---- JSON ---------------------------------------------------------------------------

using Json = nlohmann::json;

// What a key of the envelope object holds.
enum class Field {
    SchemaVersion,
    Provider,
    Event,
    SessionHash,
    OccurredAt,
    OriginProcessID,
    OriginProcessStartTime,
    OptionalText,
    Unknown
};

struct FieldSpec {
    Field field = Field::Unknown;
    // For the optional text fields: where the text goes.
    std::optional<QString> AgentHookEnvelopeV1::*text = nullptr;
};

FieldSpec fieldForKey(const std::string& key)
{
    using Envelope = AgentHookEnvelopeV1;
    static const std::pair<const char*, FieldSpec> kFields[] = {
        {"schemaVersion", {Field::SchemaVersion}},
        {"provider", {Field::Provider}},
        {"event", {Field::Event}},
        {"sessionHash", {Field::SessionHash}},
        {"turnHash", {Field::OptionalText, &Envelope::turnHash}},
        {"title", {Field::OptionalText, &Envelope::title}},
        {"workspaceName", {Field::OptionalText, &Envelope::workspaceName}},
        {"occurredAt", {Field::OccurredAt}},
        {"originBundleID", {Field::OptionalText, &Envelope::originBundleID}},
        {"originProcessID", {Field::OriginProcessID}},
        {"originProcessStartTime", {Field::OriginProcessStartTime}},
        {"errorKind", {Field::OptionalText, &Envelope::errorKind}},
    };
    for (const auto& [name, spec] : kFields) {
        if (key == name) {
            return spec;
        }
    }
    return {};
}

// Streams the JSON document and fills the envelope's fields as they go by. Any value of
// the wrong type for a known key stops the parse; values of unknown keys, and anything
// nested below the envelope object, are skipped (duplicate keys excepted). The agent
// process's start time is read only when it is a whole number of clock ticks and comes with
// a process id; in any other form it is left out like an unknown key, and the envelope
// keeps the rest.
class EnvelopeReader {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // Null reads as absent for the optional fields; the required ones need a value.
    bool null()
    {
        return !atTopLevelValue() || field_.field == Field::OptionalText ||
               field_.field == Field::OriginProcessID || field_.field == Field::OriginProcessStartTime ||
               field_.field == Field::Unknown;
    }

    bool boolean(bool) { return skipsValue() || readsStartTime(); }
    bool number_float(number_float_t, const string_t&) { return skipsValue() || readsStartTime(); }
    bool binary(binary_t&) { return false; }

    bool number_unsigned(number_unsigned_t value)
    {
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<number_integer_t>::max())) {
            return skipsValue() || readsStartTime();
        }
        return number_integer(static_cast<number_integer_t>(value));
    }

    bool number_integer(number_integer_t value)
    {
        if (skipsValue()) {
            return true;
        }
        switch (field_.field) {
        case Field::SchemaVersion:
            schemaVersion_ = value;
            return true;
        case Field::OriginProcessID:
            if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
                return false;
            }
            envelope_.originProcessID = static_cast<qint32>(value);
            return true;
        case Field::OriginProcessStartTime:
            if (value >= 0) {
                envelope_.originProcessStartTime = static_cast<quint64>(value);
            }
            return true;
        default:
            return false;
        }
    }

    bool string(string_t& value)
    {
        if (skipsValue() || readsStartTime()) {
            return true;
        }
        if (field_.field == Field::OccurredAt) {
            const auto date = parseOccurredAt(value);
            if (date) {
                envelope_.occurredAt = *date;
            }
            return date.has_value();
        }
        const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        switch (field_.field) {
        case Field::Provider:
            provider_ = agentProviderFromRaw(text);
            return provider_.has_value();
        case Field::Event:
            event_ = agentHookEventFromRaw(text);
            return event_.has_value();
        case Field::SessionHash:
            sessionHash_ = text;
            return true;
        case Field::OptionalText:
            envelope_.*field_.text = text;
            return true;
        default:
            return false;
        }
    }

    bool start_object(std::size_t)
    {
        if (containers_.empty() && started_) {
            return false;
        }
        if (atTopLevelValue() && !skipsValue() && !readsStartTime()) {
            return false;
        }
        started_ = true;
        containers_.emplace_back();
        return true;
    }

    bool key(string_t& name)
    {
        if (!containers_.back().insert(name).second) {
            return false; // the same key twice in one object
        }
        if (atTopLevelValue()) {
            field_ = fieldForKey(name);
        }
        return true;
    }

    bool end_object()
    {
        containers_.pop_back();
        return true;
    }

    bool start_array(std::size_t)
    {
        if (containers_.empty() || (atTopLevelValue() && !skipsValue() && !readsStartTime())) {
            return false; // the document must be an object; known keys hold no arrays
        }
        containers_.emplace_back();
        return true;
    }

    bool end_array()
    {
        containers_.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // The decoded envelope once the whole document has been read, or nothing when a
    // required key is missing.
    std::optional<AgentHookEnvelopeV1> finish()
    {
        if (!schemaVersion_ || !provider_ || !event_ || !sessionHash_ || !envelope_.occurredAt.isValid()) {
            return std::nullopt;
        }
        envelope_.schemaVersion = *schemaVersion_;
        envelope_.provider = *provider_;
        envelope_.event = *event_;
        envelope_.sessionHash = *sessionHash_;
        // A start time tells which process had the id: without an id it says nothing.
        if (!envelope_.originProcessID) {
            envelope_.originProcessStartTime.reset();
        }
        return envelope_;
    }

private:
    // A scalar or container that is the value of a key of the envelope object itself.
    bool atTopLevelValue() const { return containers_.size() == 1; }
    // Whether the value at hand is not one the envelope reads: nested deeper, or the
    // value of an unknown key. Such values are accepted whatever they are.
    bool skipsValue() const { return !atTopLevelValue() || field_.field == Field::Unknown; }
    // Whether the value at hand is the agent process's start time, which takes any value.
    bool readsStartTime() const { return atTopLevelValue() && field_.field == Field::OriginProcessStartTime; }

    // The keys seen so far in each open object (arrays hold an unused, empty set).
    std::vector<std::unordered_set<std::string>> containers_;
    bool started_ = false;
    FieldSpec field_;
    AgentHookEnvelopeV1 envelope_;
    std::optional<qint64> schemaVersion_;
    std::optional<AgentProvider> provider_;
    std::optional<AgentHookEvent> event_;
    std::optional<QString> sessionHash_;
};

[[noreturn]] void reject(AgentBridgeValidationError error)
{
    throw AgentBridgeValidationException(error);
}

} // namespace

const char* AgentBridgeValidationException::what() const noexcept
{
    switch (error_) {
    case AgentBridgeValidationError::Oversized:
        return "oversized";
    case AgentBridgeValidationError::Malformed:
        return "malformed";
    case AgentBridgeValidationError::UnsupportedVersion:
        return "unsupportedVersion";
    case AgentBridgeValidationError::InvalidIdentity:
        return "invalidIdentity";
    case AgentBridgeValidationError::InvalidTitle:
        return "invalidTitle";
    case AgentBridgeValidationError::InvalidWorkspace:
        return "invalidWorkspace";
    case AgentBridgeValidationError::InvalidOrigin:
        return "invalidOrigin";
    case AgentBridgeValidationError::InvalidErrorKind:
        return "invalidErrorKind";
    }
    return "invalid";
}

const QSet<QString>& AgentBridgeEnvelopeValidator::allowedErrorKinds()
{
    static const QSet<QString> kinds{QStringLiteral("providerFailure"), QStringLiteral("aborted"),
                                     QStringLiteral("unknown")};
    return kinds;
}

AgentHookEnvelopeV1 AgentBridgeEnvelopeValidator::decode(QByteArrayView bytes)
{
    if (bytes.size() > kMaximumMessageBytes) {
        reject(AgentBridgeValidationError::Oversized);
    }
    EnvelopeReader reader;
    const char* begin = bytes.data();
    const bool parsed = begin != nullptr && Json::sax_parse(begin, begin + bytes.size(), &reader,
                                                            nlohmann::json::input_format_t::json,
                                                            /*strict=*/true, /*ignore_comments=*/false);
    const auto envelope = parsed ? reader.finish() : std::nullopt;
    if (!envelope) {
        reject(AgentBridgeValidationError::Malformed);
    }
    validate(*envelope);
    return *envelope;
}

std::optional<AgentBridgeValidationError>
AgentBridgeEnvelopeValidator::validationError(const AgentHookEnvelopeV1& envelope)
{
    using Error = AgentBridgeValidationError;
    if (envelope.schemaVersion != 1) {
        return Error::UnsupportedVersion;
    }
    if (!isSHA256(envelope.sessionHash) || (envelope.turnHash && !isSHA256(*envelope.turnHash))) {
        return Error::InvalidIdentity;
    }
    if (const auto& title = envelope.title) {
        const bool clean =
            everyScalar(*title, [](char32_t scalar) { return !isControl(scalar) && !isLineBreak(scalar); });
        if (!clean || !hasLengthBetweenOneAnd(*title, kMaximumTitleLength)) {
            return Error::InvalidTitle;
        }
    }
    if (const auto& workspace = envelope.workspaceName) {
        // One path component: no separator, and no NUL, which would end the path early.
        const bool singleComponent = !workspace->contains(QLatin1Char('/')) && !workspace->contains(QChar(0));
        if (!singleComponent || !hasLengthBetweenOneAnd(*workspace, kMaximumWorkspaceNameLength)) {
            return Error::InvalidWorkspace;
        }
    }
    if (envelope.originBundleID && !isAcceptableOriginBundleID(*envelope.originBundleID)) {
        return Error::InvalidOrigin;
    }
    if (envelope.originProcessID && *envelope.originProcessID <= 0) {
        return Error::InvalidOrigin;
    }
    if (envelope.errorKind && !allowedErrorKinds().contains(*envelope.errorKind)) {
        return Error::InvalidErrorKind;
    }
    return std::nullopt;
}

void AgentBridgeEnvelopeValidator::validate(const AgentHookEnvelopeV1& envelope)
{
    if (const auto error = validationError(envelope)) {
        reject(*error);
    }
}

bool AgentBridgeEnvelopeValidator::isAcceptableOriginBundleID(const QString& bundleID)
{
    const bool clean = everyScalar(bundleID, [](char32_t scalar) {
        return !isControl(scalar) && !isWhiteSpace(scalar) && !isLineBreak(scalar);
    });
    return clean && hasLengthBetweenOneAnd(bundleID, kMaximumOriginBundleIDLength);
}

bool AgentBridgeEnvelopeValidator::isSHA256(const QString& text)
{
    if (text.size() != kHashLength) {
        return false;
    }
    return everyScalar(text, [](char32_t scalar) {
        return (scalar >= U'0' && scalar <= U'9') || (scalar >= U'a' && scalar <= U'f');
    });
}

} // namespace vellomark
