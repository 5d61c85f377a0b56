// Reads one answer body as the extraction client does: the envelope, then every
// candidate through normalisation.

#include "Core/AIWebResult.h"
#include "Core/TaskCandidateSchema.h"
#include "Core/VellomarkError.h"

#include <cstddef>
#include <cstdint>

using namespace vellomark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto envelope = AIWebResult<TaskExtractionResult>::decode(body, decodeTaskExtractionPayload);
        if (envelope.isSuccess()) {
            for (const TaskCandidate& candidate : envelope.data->tasks) {
                try {
                    const TaskCandidate normalized = TaskCandidateSchema::normalized(candidate);
                    if (normalized.title.isEmpty() || normalized.confidence < 0 ||
                        normalized.confidence > 1) {
                        __builtin_trap();
                    }
                } catch (const VellomarkError&) {
                }
            }
        }
    } catch (const JsonDecodingError&) {
    }
    return 0;
}
