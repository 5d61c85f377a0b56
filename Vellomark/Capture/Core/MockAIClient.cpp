/*
 * Builds an extraction result from the text alone, by fixed rules. The coroutine only wraps the
 * static extract, which answers blank or "nothing to do" text with an empty list and otherwise
 * makes candidates from the first non-empty lines. title and priority each judge a single line,
 * and every candidate is normalised before it joins the result.
 */
#include "Capture/Core/MockAIClient.h"

#include "Core/TaskCandidateSchema.h"
#include "Core/TextMetrics.h"

#include <QRegularExpression>

namespace vellomark {

namespace {

constexpr int kMaxCandidates = 3;
constexpr qsizetype kShortLine = 6;
constexpr qsizetype kQuoteLength = 120;

bool containsAny(const QString& text, std::initializer_list<const char*> words,
                 Qt::CaseSensitivity sensitivity)
{
    for (const char* word : words) {
        if (text.contains(QString::fromUtf8(word), sensitivity)) {
            return true;
        }
    }
    return false;
}

} // namespace

QCoro::Task<TaskExtractionResult> MockAIClient::extractTasks(QString text, std::stop_token)
{
    co_return extract(text);
}

TaskExtractionResult MockAIClient::extract(const QString& text)
{
    const QString trimmed = trimmedText(text);
    // The phrases match anywhere in the text, so one line saying "No task" empties the whole
    // result.
    if (trimmed.isEmpty() || trimmed.contains(QString::fromUtf8("无待办")) ||
        containsAny(trimmed, {"no todo", "no task"}, Qt::CaseInsensitive)) {
        return {{}, kNoTaskSummary, std::nullopt, std::nullopt};
    }
    TaskExtractionResult result{{}, kSummary, std::nullopt, std::nullopt};
    // A CR LF pair splits twice and leaves an empty piece, which the loop skips.
    static const QRegularExpression lineBreaks(
        QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    for (const QString& raw : trimmed.split(lineBreaks)) {
        const QString line = trimmedText(raw);
        if (line.isEmpty()) {
            continue;
        }
        // Counts candidates, not lines: blank lines in between do not use up the limit.
        if (result.tasks.size() == kMaxCandidates) {
            break;
        }
        const qsizetype length = graphemeCount(line);
        TaskCandidate candidate;
        candidate.title = title(line);
        // The length is that of the whole line with its list marker, so a line can get a
        // description although its stripped title would fit.
        candidate.description =
            length > TaskCandidateSchema::kMaxTitleLength ? std::optional(line) : std::nullopt;
        candidate.priority = priority(line);
        candidate.sourceQuote = graphemePrefix(line, kQuoteLength);
        // Five graphemes give 0.52 and a review mark, six give 0.78 and none.
        candidate.confidence = length < kShortLine ? 0.52 : 0.78;
        candidate.needsReview = length < kShortLine;
        candidate.tags = {QStringLiteral("capture")};
        result.tasks.append(TaskCandidateSchema::normalized(candidate));
    }
    return result;
}

QString MockAIClient::title(const QString& line)
{
    // The class repeats, so mixed markers go in one match: "- 1. Call the bank" becomes "Call the
    // bank".
    static const QRegularExpression listMarkers(QStringLiteral("^[-*•\\d.\\s]+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QString title = trimmedText(QString(line).remove(listMarkers));
    return title.isEmpty() ? QStringLiteral("Review extracted task") : title;
}

TodoTaskPriority MockAIClient::priority(const QString& line)
{
    // High is tested first, so a line with both "urgent" and "later" is High.
    if (line.contains(QLatin1String("urgent"), Qt::CaseInsensitive) ||
        containsAny(line, {"紧急", "今天"}, Qt::CaseSensitive)) {
        return TodoTaskPriority::High;
    }
    if (line.contains(QLatin1String("later"), Qt::CaseInsensitive) ||
        containsAny(line, {"之后", "有空"}, Qt::CaseSensitive)) {
        return TodoTaskPriority::Low;
    }
    return TodoTaskPriority::Medium;
}

} // namespace vellomark
