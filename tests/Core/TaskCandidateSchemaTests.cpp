#include "Core/TaskCandidateSchema.h"
#include "Core/TextMetrics.h"
#include "Core/VellomarkError.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vellomark;

namespace {

TaskCandidate candidate(const QString& title, const std::function<void(TaskCandidate&)>& tweak = {})
{
    TaskCandidate c;
    c.title = title;
    c.priority = TodoTaskPriority::Low;
    c.confidence = 0.9;
    if (tweak) {
        tweak(c);
    }
    return c;
}

// The error message of `call`, or an empty text when it did not throw VellomarkError.
template <typename Call> QString invalidResponseMessage(Call call)
{
    try {
        call();
    } catch (const VellomarkError& error) {
        EXPECT_EQ(error.kind(), VellomarkError::Kind::InvalidAIResponse);
        return error.message();
    }
    return {};
}

} // namespace

TEST(TaskCandidateSchemaTests, TitlesAreTrimmedAndCutToThirtyCharacters)
{
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    const QString flags30 = QString(QStringLiteral(u"\U0001F1E8\U0001F1F3")).repeated(30);
    const struct {
        const char* name;
        QString title;
        QString expected;
    } cases[] = {
        {"exactly thirty", thirty, thirty},
        {"thirty-one", thirty + "X", thirty},
        {"surrounding white space", QStringLiteral(" \n\tPay rent \r\n"), QStringLiteral("Pay rent")},
        {"cut keeps a trailing space", QStringLiteral("abcdefghijklmnopqrstuvwxyz012 rest"),
         QStringLiteral("abcdefghijklmnopqrstuvwxyz012 ")},
        {"thirty flags are thirty characters", flags30, flags30},
        {"thirty-one flags", flags30 + QStringLiteral(u"\U0001F1EF\U0001F1F5"), flags30},
        {"chinese", QString(QStringLiteral(u"买")).repeated(31), QString(QStringLiteral(u"买")).repeated(30)},
    };
    for (const auto& c : cases) {
        const TaskCandidate normalized = TaskCandidateSchema::normalized(candidate(c.title));
        EXPECT_EQ(normalized.title, c.expected) << c.name;
        EXPECT_LE(graphemeCount(normalized.title), 30) << c.name;
    }
}

TEST(TaskCandidateSchemaTests, ABlankTitleIsRefused)
{
    for (const QString& title :
         {QString(), QStringLiteral("   "), QStringLiteral(" \n\r\t "), QStringLiteral(u"\u3000")}) {
        EXPECT_EQ(invalidResponseMessage([&] { TaskCandidateSchema::normalized(candidate(title)); }),
                  QStringLiteral("Task title is required."));
    }
}

TEST(TaskCandidateSchemaTests, ConfidenceIsClampedAndLowConfidenceNeedsReview)
{
    const struct {
        double confidence;
        bool ownFlag;
        double expectedConfidence;
        bool expectedReview;
    } cases[] = {
        {-0.2, false, 0.0, true},
        {1.7, false, 1.0, false},
        {0.649, false, 0.649, true},
        {0.65, false, 0.65, false},
        {0.65, true, 0.65, true},
        {0.9, true, 0.9, true},
        {std::numeric_limits<double>::quiet_NaN(), false, 0.0, true},
        {std::numeric_limits<double>::infinity(), false, 1.0, false},
    };
    for (const auto& c : cases) {
        const TaskCandidate normalized =
            TaskCandidateSchema::normalized(candidate("t", [&](TaskCandidate& x) {
                x.confidence = c.confidence;
                x.needsReview = c.ownFlag;
            }));
        EXPECT_EQ(normalized.confidence, c.expectedConfidence) << c.confidence;
        EXPECT_EQ(normalized.needsReview, c.expectedReview) << c.confidence;
    }
}

TEST(TaskCandidateSchemaTests, OptionalFieldsAreCleanedOrDropped)
{
    const struct {
        std::optional<qint64> minutes;
        std::optional<qint64> expected;
    } minutes[] = {{0, std::nullopt}, {-15, std::nullopt}, {25, 25}, {std::nullopt, std::nullopt}};
    for (const auto& m : minutes) {
        EXPECT_EQ(TaskCandidateSchema::normalized(
                      candidate("t", [&](TaskCandidate& c) { c.estimatedMinutes = m.minutes; }))
                      .estimatedMinutes,
                  m.expected);
    }

    const QDateTime due(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    const TaskCandidate normalized = TaskCandidateSchema::normalized(candidate("t", [&](TaskCandidate& c) {
        c.description = QStringLiteral(" \n ");
        c.sourceQuote = QStringLiteral("\t");
        c.dueAt = due;
    }));
    EXPECT_EQ(normalized.description, std::nullopt);
    EXPECT_EQ(normalized.sourceQuote, std::nullopt);
    EXPECT_EQ(normalized.dueAt, due);
    EXPECT_EQ(normalized.priority, TodoTaskPriority::Low);

    const TaskCandidate kept = TaskCandidateSchema::normalized(candidate("t", [](TaskCandidate& c) {
        c.description = QStringLiteral("  more words \n");
        c.sourceQuote = QStringLiteral("\n quoted ");
    }));
    EXPECT_EQ(kept.description, QStringLiteral("more words"));
    EXPECT_EQ(kept.sourceQuote, QStringLiteral("quoted"));
}

TEST(TaskCandidateSchemaTests, TagsAreTrimmedLowerCasedUniqueAndSorted)
{
    const TaskCandidate normalized = TaskCandidateSchema::normalized(candidate("t", [](TaskCandidate& c) {
        c.tags = {"Work",
                  " work ",
                  "",
                  "   ",
                  "urgent",
                  "Admin",
                  "WORK",
                  QStringLiteral(u"caf\u00E9"),
                  QStringLiteral(u"CAFE\u0301")};
    }));
    EXPECT_EQ(normalized.tags, (QStringList{"admin", QStringLiteral(u"caf\u00E9"), "urgent", "work"}));
}

TEST(TaskCandidateSchemaTests, NormalisingTwiceChangesOnlyACutTitlesTrailingSpace)
{
    const TaskCandidate once = TaskCandidateSchema::normalized(candidate(" Pay rent ", [](TaskCandidate& c) {
        c.description = " d ";
        c.confidence = 0.3;
        c.tags = {"B", "a"};
        c.estimatedMinutes = -1;
    }));
    EXPECT_EQ(TaskCandidateSchema::normalized(once), once);

    const TaskCandidate cut =
        TaskCandidateSchema::normalized(candidate(QStringLiteral("abcdefghijklmnopqrstuvwxyz012 rest")));
    EXPECT_EQ(TaskCandidateSchema::normalized(cut).title, QStringLiteral("abcdefghijklmnopqrstuvwxyz012"));
}

TEST(TaskCandidateSchemaTests, LocalReviewBuildsOneCandidateFromTheText)
{
    const TaskExtractionResult twoLines =
        TaskExtractionFallback::makeReviewResult(QStringLiteral("  Call the bank \nabout the card\n"),
                                                 QStringLiteral("Reviewed locally"), QStringLiteral("OCR"));
    ASSERT_EQ(twoLines.tasks.size(), 1);
    const TaskCandidate& c = twoLines.tasks[0];
    EXPECT_EQ(c.title, QStringLiteral("Call the bank"));
    EXPECT_EQ(c.description, QStringLiteral("Call the bank \nabout the card"));
    EXPECT_EQ(c.sourceQuote, c.description);
    EXPECT_EQ(c.priority, TodoTaskPriority::Medium);
    EXPECT_EQ(c.confidence, 0.6);
    EXPECT_TRUE(c.needsReview);
    EXPECT_EQ(c.tags, QStringList{"ocr"});
    EXPECT_FALSE(c.dueAt || c.estimatedMinutes);
    EXPECT_EQ(twoLines.summary, QStringLiteral("Reviewed locally"));
    EXPECT_FALSE(twoLines.provider || twoLines.model);

    const QString longLine = QString(QStringLiteral("x")).repeated(200);
    const TaskCandidate single =
        TaskExtractionFallback::makeReviewResult(longLine, QString(), QStringLiteral("manual_text")).tasks[0];
    EXPECT_EQ(single.title, longLine.left(30));
    EXPECT_EQ(single.description, std::nullopt);
    EXPECT_EQ(single.sourceQuote, longLine.left(160));

    const QString emoji = QString(QStringLiteral(u"\U0001F44D\U0001F3FD")).repeated(170);
    const TaskCandidate emojiLine = TaskExtractionFallback::makeReviewResult(emoji, QString(), "x").tasks[0];
    EXPECT_EQ(graphemeCount(*emojiLine.sourceQuote), 160);

    EXPECT_EQ(TaskExtractionFallback::makeReviewResult("one line", QString(), " \t ").tasks[0].tags,
              QStringList{});
}

TEST(TaskCandidateSchemaTests, LocalReviewOfBlankTextIsRefused)
{
    for (const QString& text : {QString(), QStringLiteral("    "), QStringLiteral("\n\n \r\n")}) {
        EXPECT_EQ(invalidResponseMessage([&] { TaskExtractionFallback::makeReviewResult(text, "s", "ocr"); }),
                  QStringLiteral("Text is required."));
    }
}

TEST(TaskCandidateSchemaTests, LocalReviewSplitsAtEveryKindOfLineBreak)
{
    for (const QString& breakText : {QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral(u"\u2028"),
                                     QStringLiteral(u"\u0085")}) {
        const TaskCandidate c =
            TaskExtractionFallback::makeReviewResult("first" + breakText + "second", QString(), "ocr")
                .tasks[0];
        EXPECT_EQ(c.title, QStringLiteral("first"));
        EXPECT_EQ(c.description, "first" + breakText + "second");
    }
}
