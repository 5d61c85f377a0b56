#include "Capture/Core/MockAIClient.h"
#include "support/AwaitTask.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

TEST(MockAIClientTest, TextWithoutATaskGivesNoCandidates)
{
    for (const char* text : {"", "  \n\t ", "There is NO TODO here", "no Task today", "今天无待办"}) {
        const TaskExtractionResult result = MockAIClient::extract(QString::fromUtf8(text));
        EXPECT_TRUE(result.tasks.isEmpty()) << text;
        EXPECT_EQ(result.summary, QStringLiteral("No clear task found.")) << text;
    }
}

TEST(MockAIClientTest, TheFirstThreeNonEmptyLinesBecomeCandidates)
{
    MockAIClient client;
    const TaskExtractionResult result = test::awaitTask(
        client.extractTasks(QStringLiteral("\n first line \n\n\nsecond line\r\nthird line\nfourth\nfifth")));
    EXPECT_EQ(result.summary, QStringLiteral("Mock extraction result, requires confirmation."));
    EXPECT_EQ(result.provider, std::nullopt);
    EXPECT_EQ(result.model, std::nullopt);
    ASSERT_EQ(result.tasks.size(), 3);
    EXPECT_EQ(result.tasks[0].title, QStringLiteral("first line"));
    EXPECT_EQ(result.tasks[1].title, QStringLiteral("second line"));
    EXPECT_EQ(result.tasks[2].title, QStringLiteral("third line"));
    for (const TaskCandidate& candidate : result.tasks) {
        EXPECT_EQ(candidate.tags, QStringList{QStringLiteral("capture")});
        EXPECT_EQ(candidate.dueAt, std::nullopt);
        EXPECT_EQ(candidate.estimatedMinutes, std::nullopt);
    }
}

TEST(MockAIClientTest, EachLineGivesItsTitlePriorityAndConfidence)
{
    struct Case {
        QString line;
        QString title;
        TodoTaskPriority priority;
        double confidence;
        bool hasDescription;
    };
    const QString line31 = QStringLiteral("Prepare slides for the meeting!");
    const Case cases[] = {
        {QStringLiteral("1. urgent: fix the build"), QStringLiteral("urgent: fix the build"),
         TodoTaskPriority::High, 0.78, false},
        {QStringLiteral("- read it LATER"), QStringLiteral("read it LATER"), TodoTaskPriority::Low, 0.78,
         false},
        {QStringLiteral("* • 3) Urgent later"), QStringLiteral(") Urgent later"), TodoTaskPriority::High,
         0.78, false},
        {QStringLiteral("2026"), QStringLiteral("Review extracted task"), TodoTaskPriority::Medium, 0.52,
         false},
        {QStringLiteral("- 12. 34"), QStringLiteral("Review extracted task"), TodoTaskPriority::Medium, 0.78,
         false},
        {QStringLiteral("今天交报告"), QStringLiteral("今天交报告"), TodoTaskPriority::High, 0.52, false},
        {QStringLiteral("有空看看这本书"), QStringLiteral("有空看看这本书"), TodoTaskPriority::Low, 0.78,
         false},
        {QStringLiteral("紧急之后"), QStringLiteral("紧急之后"), TodoTaskPriority::High, 0.52, false},
        {QStringLiteral("abcde"), QStringLiteral("abcde"), TodoTaskPriority::Medium, 0.52, false},
        {QStringLiteral("abcdef"), QStringLiteral("abcdef"), TodoTaskPriority::Medium, 0.78, false},
        {QStringLiteral("👍🏽👍🏽👍🏽👍🏽👍🏽"),
         QStringLiteral("👍🏽👍🏽👍🏽👍🏽👍🏽"), TodoTaskPriority::Medium, 0.52, false},
        {line31.left(30), line31.left(30), TodoTaskPriority::Medium, 0.78, false},
        {line31, line31.left(30), TodoTaskPriority::Medium, 0.78, true},
    };
    for (const Case& c : cases) {
        const TaskExtractionResult result = MockAIClient::extract(c.line);
        ASSERT_EQ(result.tasks.size(), 1) << c.line.toStdString();
        const TaskCandidate& candidate = result.tasks.first();
        EXPECT_EQ(candidate.title, c.title) << c.line.toStdString();
        EXPECT_EQ(candidate.priority, c.priority) << c.line.toStdString();
        EXPECT_EQ(candidate.confidence, c.confidence) << c.line.toStdString();
        EXPECT_EQ(candidate.needsReview, c.confidence < 0.65) << c.line.toStdString();
        EXPECT_EQ(candidate.description, c.hasDescription ? std::optional(c.line) : std::nullopt)
            << c.line.toStdString();
        EXPECT_EQ(candidate.sourceQuote, c.line.trimmed()) << c.line.toStdString();
    }
}

TEST(MockAIClientTest, QuotesKeepTheFirstHundredAndTwentyCharacters)
{
    const QString line = QStringLiteral("é").repeated(150); // one character each, precomposed or not
    const QString decomposed = QStringLiteral("e\u0301").repeated(150);
    EXPECT_EQ(MockAIClient::extract(line).tasks.first().sourceQuote, line.left(120));
    EXPECT_EQ(MockAIClient::extract(decomposed).tasks.first().sourceQuote, decomposed.left(240));
}

} // namespace
