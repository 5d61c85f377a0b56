#include "Core/TaskCandidateSchema.h"

#include "Core/TextMetrics.h"
#include "Core/VellomarkError.h"

#include <QRegularExpression>

#include <algorithm>

namespace vellomark {

namespace {

// Tags are compared as Unicode text: canonically equivalent spellings are one tag, and
// the order is that of their code points.
QList<uint> tagOrderKey(const QString& tag)
{
    return tag.normalized(QString::NormalizationForm_C).toUcs4();
}

QStringList normalizedTags(const QStringList& tags)
{
    QStringList kept;
    QList<QList<uint>> keys;
    for (const QString& tag : tags) {
        const QString cleaned = trimmedText(tag).toLower();
        if (cleaned.isEmpty()) {
            continue;
        }
        QList<uint> key = tagOrderKey(cleaned);
        if (keys.contains(key)) {
            continue;
        }
        keys.append(std::move(key));
        kept.append(cleaned);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const QString& a, const QString& b) { return tagOrderKey(a) < tagOrderKey(b); });
    return kept;
}

constexpr qsizetype kSourceQuoteLength = 160;
constexpr double kFallbackConfidence = 0.6;

} // namespace

TaskCandidate TaskCandidateSchema::normalized(const TaskCandidate& candidate)
{
    TaskCandidate result;
    result.title = trimmedText(candidate.title);
    if (graphemeCount(result.title) > kMaxTitleLength) {
        result.title = graphemePrefix(result.title, kMaxTitleLength);
    }
    if (result.title.isEmpty()) {
        throw VellomarkError::invalidAIResponse(QStringLiteral("Task title is required."),
                                                VellomarkError::Cause::TaskTitleMissing);
    }
    result.description = candidate.description ? trimmedNonEmpty(*candidate.description) : std::nullopt;
    result.priority = candidate.priority;
    result.dueAt = candidate.dueAt;
    if (candidate.estimatedMinutes && *candidate.estimatedMinutes > 0) {
        result.estimatedMinutes = candidate.estimatedMinutes;
    }
    result.sourceQuote = candidate.sourceQuote ? trimmedNonEmpty(*candidate.sourceQuote) : std::nullopt;
    // NaN is treated as no confidence at all.
    result.confidence = candidate.confidence > 0.0 ? std::min(candidate.confidence, 1.0) : 0.0;
    result.needsReview = result.confidence < kReviewConfidenceThreshold || candidate.needsReview;
    result.tags = normalizedTags(candidate.tags);
    return result;
}

TaskExtractionResult TaskExtractionFallback::makeReviewResult(const QString& text, const QString& summary,
                                                              const QString& tag)
{
    const QString trimmed = trimmedText(text);
    if (trimmed.isEmpty()) {
        throw VellomarkError::invalidAIResponse(QStringLiteral("Text is required."),
                                                VellomarkError::Cause::TextMissing);
    }
    static const QRegularExpression lineBreak(
        QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    QString title;
    for (const QString& line : trimmed.split(lineBreak)) {
        if (auto kept = trimmedNonEmpty(line)) {
            title = *kept;
            break;
        }
    }

    TaskCandidate candidate;
    candidate.title = title;
    if (trimmed != title) {
        candidate.description = trimmed;
    }
    candidate.priority = TodoTaskPriority::Medium;
    candidate.sourceQuote = graphemePrefix(trimmed, kSourceQuoteLength);
    candidate.confidence = kFallbackConfidence;
    candidate.needsReview = true;
    candidate.tags = QStringList{tag};

    TaskExtractionResult result;
    result.tasks.append(TaskCandidateSchema::normalized(candidate));
    result.summary = summary;
    return result;
}

} // namespace vellomark
