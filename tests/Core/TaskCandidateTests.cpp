#include "Core/TaskCandidate.h"
#include "Core/JsonCoding.h"
#include "support/JsonTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

const QByteArray kCandidate = R"({"title":"Pay rent","priority":"HIGH","confidence":0.8,"needsReview":false,
    "tags":["bills"],"description":null,"dueAt":"2026-03-01T09:00:00Z","estimatedMinutes":15,"unknown":1})";

} // namespace

TEST(TaskCandidateTests, ReadsRequiredAndOptionalKeysAndIgnoresUnknownOnes)
{
    const TaskCandidate c = TaskCandidate::fromJson(parse(kCandidate));
    EXPECT_EQ(c.title, QStringLiteral("Pay rent"));
    EXPECT_EQ(c.priority, TodoTaskPriority::High);
    EXPECT_EQ(c.confidence, 0.8);
    EXPECT_FALSE(c.needsReview);
    EXPECT_EQ(c.tags, QStringList{"bills"});
    EXPECT_EQ(c.description, std::nullopt);
    EXPECT_EQ(c.dueAt, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(c.estimatedMinutes, 15);
    EXPECT_EQ(c.sourceQuote, std::nullopt);
}

TEST(TaskCandidateTests, AMissingOrMistypedRequiredKeyFailsTheCandidate)
{
    const struct {
        const char* key;
        QJsonValue value; // Undefined removes the key
    } cases[] = {
        {"title", QJsonValue::Undefined},
        {"priority", QJsonValue::Undefined},
        {"confidence", QJsonValue::Undefined},
        {"needsReview", QJsonValue::Undefined},
        {"tags", QJsonValue::Undefined},
        {"title", QJsonValue::Null},
        {"priority", "urgent"},
        {"priority", "high"},
        {"confidence", "0.8"},
        {"needsReview", 1},
        {"tags", "bills"},
        {"tags", QJsonArray{1}},
        {"estimatedMinutes", 2.5},
        {"dueAt", "tomorrow"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(TaskCandidate::fromJson(test::withKey(parse(kCandidate), c.key, c.value)),
                     JsonDecodingError)
            << c.key;
    }
}

TEST(TaskCandidateTests, ResultsRoundTripAndOneBadCandidateFailsTheWhole)
{
    TaskExtractionResult result;
    result.tasks.append(TaskCandidate::fromJson(parse(kCandidate)));
    result.summary = QStringLiteral("1 task");
    result.model = QStringLiteral("m-1");
    const QJsonObject object = result.toJson();
    EXPECT_FALSE(object.contains("provider"));
    EXPECT_FALSE(object.value("tasks").toArray()[0].toObject().contains("description"));
    EXPECT_EQ(TaskExtractionResult::fromJson(object), result);

    EXPECT_THROW(TaskExtractionResult::fromJson(parse(R"({"tasks":[]})")), JsonDecodingError);
    EXPECT_THROW(TaskExtractionResult::fromJson(parse(R"({"summary":"s"})")), JsonDecodingError);
    EXPECT_THROW(TaskExtractionResult::fromJson(parse(R"({"summary":"s","tasks":[{"title":"x"}]})")),
                 JsonDecodingError);
    EXPECT_THROW(TaskExtractionResult::fromJson(parse(R"({"summary":"s","tasks":[3]})")), JsonDecodingError);
    EXPECT_EQ(TaskExtractionResult::fromJson(parse(R"({"summary":"s","tasks":[],"provider":null})")).provider,
              std::nullopt);
}
