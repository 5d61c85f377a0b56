#pragma once

#include "Core/TodoTask.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellomark {

// One task suggested from captured or pasted text that the user has not confirmed yet.
// Compared field by field.
struct TaskCandidate {
    QString title;
    std::optional<QString> description;
    TodoTaskPriority priority = TodoTaskPriority::Medium;
    std::optional<QDateTime> dueAt;
    std::optional<qint64> estimatedMinutes;
    std::optional<QString> sourceQuote;
    double confidence = 0.0;
    bool needsReview = false;
    QStringList tags;

    bool operator==(const TaskCandidate&) const = default;

    // Keys are the field names; absent optionals are left out; dueAt is ISO 8601 UTC text.
    QJsonObject toJson() const;
    // Strict: "title", "priority", "confidence", "needsReview" and "tags" are required
    // with their types; optional keys may be absent or null; unknown keys are ignored.
    // Throws JsonDecodingError.
    static TaskCandidate fromJson(const QJsonObject& object);
};

// Candidates with a summary line and, when the producer names them, its provider and
// model.
struct TaskExtractionResult {
    QList<TaskCandidate> tasks;
    QString summary;
    std::optional<QString> provider;
    std::optional<QString> model;

    bool operator==(const TaskExtractionResult&) const = default;

    QJsonObject toJson() const;
    // Strict: "tasks" and "summary" are required; one undecodable candidate fails the
    // whole result. Throws JsonDecodingError.
    static TaskExtractionResult fromJson(const QJsonObject& object);
};

} // namespace vellomark
