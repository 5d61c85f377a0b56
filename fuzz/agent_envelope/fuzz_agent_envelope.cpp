// Decodes arbitrary bytes as an agent envelope. Besides never crashing, an accepted
// envelope must keep every acceptance rule and read back equal from its own JSON form.
#include "AgentMonitoring/Core/AgentBridgeEnvelopeValidator.h"

#include "Core/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

using vellomark::AgentBridgeEnvelopeValidator;
using vellomark::AgentBridgeValidationError;
using vellomark::AgentBridgeValidationException;
using vellomark::AgentHookEnvelopeV1;

namespace {

QByteArray encode(const AgentHookEnvelopeV1& envelope)
{
    QJsonObject object{
        {QStringLiteral("schemaVersion"), envelope.schemaVersion},
        {QStringLiteral("provider"), toRaw(envelope.provider)},
        {QStringLiteral("event"), toRaw(envelope.event)},
        {QStringLiteral("sessionHash"), envelope.sessionHash},
        {QStringLiteral("occurredAt"), vellomark::iso8601TextWithMilliseconds(envelope.occurredAt)},
    };
    vellomark::json::insertOptional(object, "turnHash", envelope.turnHash);
    vellomark::json::insertOptional(object, "title", envelope.title);
    vellomark::json::insertOptional(object, "workspaceName", envelope.workspaceName);
    vellomark::json::insertOptional(object, "originBundleID", envelope.originBundleID);
    vellomark::json::insertOptional(object, "originProcessID", envelope.originProcessID);
    if (envelope.originProcessStartTime) {
        // The decoder takes no start time beyond 63 bits, so it fits a signed integer.
        object.insert(QStringLiteral("originProcessStartTime"),
                      static_cast<qint64>(*envelope.originProcessStartTime));
    }
    vellomark::json::insertOptional(object, "errorKind", envelope.errorKind);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    AgentHookEnvelopeV1 envelope;
    try {
        envelope = AgentBridgeEnvelopeValidator::decode(bytes);
    } catch (const AgentBridgeValidationException& rejection) {
        check(size <= 16384 || rejection.error() == AgentBridgeValidationError::Oversized);
        return 0;
    }
    check(size <= 16384);
    check(!AgentBridgeEnvelopeValidator::validationError(envelope).has_value());
    check(AgentBridgeEnvelopeValidator::isSHA256(envelope.sessionHash));
    check(envelope.occurredAt.isValid() && envelope.occurredAt.offsetFromUtc() == 0);
    const QByteArray again = encode(envelope);
    if (again.size() <= 16384) {
        check(AgentBridgeEnvelopeValidator::decode(again) == envelope);
    }
    return 0;
}
