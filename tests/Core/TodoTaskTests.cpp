#include "Core/JsonCoding.h"
#include "Core/TodoTask.h"
#include "TaskFixtures.h"
#include "support/JsonTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vellomark;
using vellomark::test::at;
using vellomark::test::makeTask;
using vellomark::test::referenceTime;

namespace {

QJsonObject parseObject(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A complete task object that each decoding case changes in one place.
QJsonObject validTaskObject()
{
    return parseObject(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"Pay rent","priority":"HIGH",
        "status":"TODO","createdAt":"2026-03-01T08:30:00Z","updatedAt":"2026-03-01T08:30:00Z"})");
}

} // namespace

TEST(TodoTaskTests, EnumerationsReadOnlyTheirExactRawValues)
{
    test::expectRawValues(kAllTodoTaskStatuses, {"TODO", "DOING", "DONE", "SNOOZED", "ARCHIVED"},
                          todoTaskStatusFromRaw);
    test::expectRawValues(kAllTodoTaskPriorities, {"HIGH", "MEDIUM", "LOW"}, todoTaskPriorityFromRaw);
    test::expectRawValues(kAllTodoTaskSources, {"MANUAL", "LOCAL_CALENDAR", "FRIEND_REMINDER", "CODE_AGENT"},
                          todoTaskSourceFromRaw);
    for (std::size_t rank = 0; rank < kAllTodoTaskPriorities.size(); ++rank) {
        EXPECT_EQ(priorityRank(kAllTodoTaskPriorities[rank]), static_cast<int>(rank));
    }
    for (const char* unknown : {"todo", " TODO", "TODO ", "", "High", "CALENDAR"}) {
        EXPECT_FALSE(todoTaskStatusFromRaw(QString::fromUtf8(unknown))) << unknown;
        EXPECT_FALSE(todoTaskPriorityFromRaw(QString::fromUtf8(unknown))) << unknown;
        EXPECT_FALSE(todoTaskSourceFromRaw(QString::fromUtf8(unknown))) << unknown;
    }
}

TEST(TodoTaskTests, StoredSourceStringsAreReadTolerantly)
{
    const struct {
        std::optional<QString> stored;
        TodoTaskSource expected;
    } cases[] = {
        {std::nullopt, TodoTaskSource::Manual},
        {"LOCAL_CALENDAR", TodoTaskSource::LocalCalendar},
        {"CALENDAR", TodoTaskSource::LocalCalendar},
        {"REMINDER", TodoTaskSource::LocalCalendar},
        {"FRIEND_REMINDER", TodoTaskSource::FriendReminder},
        {"CODE_AGENT", TodoTaskSource::CodeAgent},
        {"MANUAL", TodoTaskSource::Manual},
        {"calendar", TodoTaskSource::Manual},
        {"", TodoTaskSource::Manual},
        {"SOMETHING_NEW", TodoTaskSource::Manual},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(todoTaskSourceFromStoredValue(c.stored), c.expected)
            << c.stored.value_or("<none>").toStdString();
    }
}

TEST(TodoTaskTests, DeadlineClassificationsFollowStatusDeletionAndDueTime)
{
    using S = TodoTaskDeadlineState;
    const struct {
        const char* name;
        TodoTaskStatus status;
        std::optional<qint64> dueInMs;
        bool deleted;
        S deadline;
        S display;
    } cases[] = {
        {"undated", TodoTaskStatus::Todo, std::nullopt, false, S::None, S::None},
        {"due exactly now", TodoTaskStatus::Todo, 0, false, S::DueSoon, S::DueSoon},
        {"one ms ago", TodoTaskStatus::Todo, -1, false, S::Overdue, S::Overdue},
        {"due at the window's end", TodoTaskStatus::Todo, 7'200'000, false, S::DueSoon, S::DueSoon},
        {"one ms after the window", TodoTaskStatus::Todo, 7'200'001, false, S::Scheduled, S::Scheduled},
        {"doing, in an hour", TodoTaskStatus::Doing, 3'600'000, false, S::DueSoon, S::DueSoon},
        {"snoozed, passed", TodoTaskStatus::Snoozed, -60'000, false, S::Overdue, S::Overdue},
        {"snoozed, in three hours", TodoTaskStatus::Snoozed, 10'800'000, false, S::Scheduled, S::Scheduled},
        {"done, passed", TodoTaskStatus::Done, -60'000, false, S::None, S::Overdue},
        {"done, in an hour", TodoTaskStatus::Done, 3'600'000, false, S::None, S::Scheduled},
        {"archived, in a day", TodoTaskStatus::Archived, 86'400'000, false, S::None, S::Scheduled},
        {"done, undated", TodoTaskStatus::Done, std::nullopt, false, S::None, S::None},
        {"deleted, passed", TodoTaskStatus::Todo, -60'000, true, S::None, S::None},
        {"deleted done, in an hour", TodoTaskStatus::Done, 3'600'000, true, S::None, S::None},
    };
    for (const auto& c : cases) {
        const TodoTask task = makeTask("task", [&](TodoTask& t) {
            t.status = c.status;
            if (c.dueInMs) {
                t.dueAt = referenceTime().addMSecs(*c.dueInMs);
            }
            if (c.deleted) {
                t.deletedAt = at(-10);
            }
        });
        EXPECT_EQ(task.deadlineState(referenceTime(), kDueSoonInterval), c.deadline) << c.name;
        EXPECT_EQ(task.displayDeadlineState(referenceTime(), kDueSoonInterval), c.display) << c.name;
    }
}

TEST(TodoTaskTests, EqualityComparesEveryField)
{
    const TodoTask task = makeTask("Pay rent");
    TodoTask later = task;
    later.updatedAt = task.updatedAt.addMSecs(1);
    EXPECT_NE(task, later);

    TodoTask emptyDetail = task;
    emptyDetail.detail = QString();
    EXPECT_NE(task, emptyDetail);

    TodoTask sameInstantElsewhere = task;
    sameInstantElsewhere.createdAt = task.createdAt.toOffsetFromUtc(3600);
    EXPECT_EQ(task, sameInstantElsewhere);
}

TEST(TodoTaskTests, EncodingLeavesAbsentOptionalsOutAndReadsBackEqual)
{
    const TodoTask bare = makeTask("Pay rent");
    const QJsonObject object = bare.toJson();
    EXPECT_EQ(object.keys(),
              (QStringList{"createdAt", "id", "priority", "source", "status", "title", "updatedAt"}));
    EXPECT_EQ(object.value("id").toString(), uuidText(bare.id));
    EXPECT_EQ(object.value("createdAt").toString(), QStringLiteral("2026-03-01T08:30:00Z"));
    EXPECT_EQ(TodoTask::fromJson(object), bare);

    const TodoTask full = makeTask("Ship \"v2\", finally", [](TodoTask& t) {
        t.cloudID = "cloud-1";
        t.detail = "line one\nline two";
        t.priority = TodoTaskPriority::Low;
        t.dueAt = at(3600);
        t.sourceQuote = "quote";
        t.source = TodoTaskSource::FriendReminder;
        t.sourceKey = "friend:42";
        t.status = TodoTaskStatus::Snoozed;
        t.deletedAt = at(60);
    });
    EXPECT_EQ(full.toJson().size(), 13);
    EXPECT_EQ(TodoTask::fromJson(full.toJson()), full);
}

TEST(TodoTaskTests, EncodingKeepsWholeSecondsOnly)
{
    const TodoTask task = makeTask("Pay rent", [](TodoTask& t) { t.dueAt = referenceTime().addMSecs(1999); });
    const TodoTask decoded = TodoTask::fromJson(task.toJson());
    EXPECT_EQ(decoded.dueAt, at(1));
}

TEST(TodoTaskTests, AMissingOrNullSourceReadsAsManual)
{
    QJsonObject object = validTaskObject();
    EXPECT_EQ(TodoTask::fromJson(object).source, TodoTaskSource::Manual);
    object.insert("source", QJsonValue::Null);
    EXPECT_EQ(TodoTask::fromJson(object).source, TodoTaskSource::Manual);
    object.insert("source", "CODE_AGENT");
    EXPECT_EQ(TodoTask::fromJson(object).source, TodoTaskSource::CodeAgent);
    object.insert("detail", QJsonValue::Null);
    EXPECT_EQ(TodoTask::fromJson(object).detail, std::nullopt);
}

TEST(TodoTaskTests, DecodingRejectsTheWholeTaskOnAnyBadField)
{
    const struct {
        const char* name;
        const char* key;
        QJsonValue value; // Undefined removes the key
    } cases[] = {
        {"missing title", "title", QJsonValue::Undefined},
        {"null title", "title", QJsonValue::Null},
        {"numeric title", "title", 12},
        {"lower-case priority", "priority", "high"},
        {"lower-case status", "status", "todo"},
        {"unknown status", "status", "BLOCKED"},
        {"database-only source", "source", "CALENDAR"},
        {"numeric source", "source", 1},
        {"date as seconds", "createdAt", 1'772'353'800},
        {"bare date", "createdAt", "2026-03-01"},
        {"date without zone", "updatedAt", "2026-03-01T08:30:00"},
        {"fractional seconds", "updatedAt", "2026-03-01T08:30:00.250Z"},
        {"impossible date", "dueAt", "2026-02-30T08:30:00Z"},
        {"missing id", "id", QJsonValue::Undefined},
        {"malformed id", "id", "not-a-uuid"},
        {"braced id", "id", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
        {"detail of the wrong type", "detail", true},
        {"deletedAt of the wrong type", "deletedAt", QJsonArray{}},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(TodoTask::fromJson(test::withKey(validTaskObject(), c.key, c.value)), JsonDecodingError)
            << c.name;
    }
}

TEST(TodoTaskTests, DecodingAcceptsZoneOffsetsAndLowerCaseIds)
{
    QJsonObject object = validTaskObject();
    object.insert("id", "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    object.insert("dueAt", "2026-03-01T16:30:00+08:00");
    const TodoTask task = TodoTask::fromJson(object);
    EXPECT_EQ(uuidText(task.id), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(task.dueAt, referenceTime());
}

TEST(TodoTaskTests, PreviewTasksAreThreeFixedSamples)
{
    const QList<TodoTask> samples = TodoTask::makePreviewTasks(referenceTime());
    ASSERT_EQ(samples.size(), 3);
    EXPECT_EQ(test::titlesOf(samples),
              (QStringList{"Freeze MVP scope", "Review privacy logging", "Prepare capture milestone"}));
    EXPECT_EQ(samples[0].detail, QStringLiteral("Align the first Alpha scope before P0 implementation."));
    EXPECT_EQ(samples[1].detail, QStringLiteral("Confirm OCR and task text stay out of logs."));
    EXPECT_EQ(samples[2].detail, std::nullopt);
    const TodoTaskPriority priorities[] = {TodoTaskPriority::High, TodoTaskPriority::High,
                                           TodoTaskPriority::Medium};
    const qint64 dueIn[] = {3600, 7200, 14400};
    for (int i = 0; i < 3; ++i) {
        const TodoTask& sample = samples[i];
        EXPECT_EQ(sample.priority, priorities[i]);
        EXPECT_EQ(sample.dueAt, at(dueIn[i]));
        EXPECT_EQ(sample.createdAt, referenceTime());
        EXPECT_EQ(sample.updatedAt, referenceTime());
        EXPECT_EQ(sample.status, TodoTaskStatus::Todo);
        EXPECT_EQ(sample.source, TodoTaskSource::Manual);
        EXPECT_FALSE(sample.cloudID || sample.sourceQuote || sample.sourceKey || sample.deletedAt);
    }
    EXPECT_NE(samples[0].id, samples[1].id);

    // The shared list is built once.
    EXPECT_EQ(TodoTask::previewTasks(), TodoTask::previewTasks());
    EXPECT_EQ(TodoTask::previewTasks().size(), 3);
}
