#pragma once

#include "Capture/Core/AIClient.h"

namespace vellomark {

// Extraction on the machine with a few fixed rules, so the whole capture road works
// without a backend: up to three candidates, one per non-empty line.
class MockAIClient final : public AIClient {
public:
    static inline const QString kNoTaskSummary = QStringLiteral("No clear task found.");
    static inline const QString kSummary = QStringLiteral("Mock extraction result, requires confirmation.");

    // `place` says why the extraction stays on this computer.
    explicit MockAIClient(ExtractionPlace place = ExtractionPlace::ThisComputerWithoutBackend) : place_(place)
    {
    }

    // Returns at once; never fails.
    QCoro::Task<TaskExtractionResult> extractTasks(QString text, std::stop_token stop = {}) override;
    ExtractionPlace extractionPlace() const override { return place_; }

    // The result for `text`, without a coroutine.
    static TaskExtractionResult extract(const QString& text);
    // A line without its leading list markers, or "Review extracted task" when nothing is
    // left.
    static QString title(const QString& line);
    static TodoTaskPriority priority(const QString& line);

private:
    ExtractionPlace place_;
};

} // namespace vellomark
