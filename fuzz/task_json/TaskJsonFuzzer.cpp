#include "Core/AgentRun.h"
#include "Core/TaskCandidateSchema.h"
#include "Core/JsonCoding.h"
#include "Core/LegacyTaskListStore.h"
#include "Core/VellomarkError.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vellomark;

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // A stored legacy list: whatever decodes must encode and decode to the same tasks.
    if (const auto tasks = UserDefaultsTaskStorePersistence::decode(input)) {
        const auto encoded = UserDefaultsTaskStorePersistence::encode(*tasks);
        check(encoded.has_value());
        check(UserDefaultsTaskStorePersistence::decode(*encoded) == tasks);
    }

    const QJsonDocument document = QJsonDocument::fromJson(input);
    if (!document.isObject()) {
        return 0;
    }
    const QJsonObject object = document.object();
    try {
        const TaskExtractionResult result = TaskExtractionResult::fromJson(object);
        for (const TaskCandidate& candidate : result.tasks) {
            try {
                const TaskCandidate normalized = TaskCandidateSchema::normalized(candidate);
                check(!normalized.title.isEmpty());
                check(normalized.confidence >= 0.0 && normalized.confidence <= 1.0);
            } catch (const VellomarkError&) {
            }
        }
    } catch (const JsonDecodingError&) {
    }
    try {
        const AgentRun run = AgentRun::fromJson(object);
        check(AgentRun::fromJson(run.toJson()) == run);
    } catch (const JsonDecodingError&) {
    }
    return 0;
}
