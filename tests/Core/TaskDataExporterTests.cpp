#include "Core/JsonCoding.h"
#include "Core/TaskDataExporter.h"
#include "TaskFixtures.h"

#include <gtest/gtest.h>

using namespace vellomark;
using test::at;
using test::makeTask;

namespace {

const QUuid kFirstId("{11111111-aaaa-4bbb-8ccc-dddddddddddd}");
const QUuid kSecondId("{22222222-aaaa-4bbb-8ccc-dddddddddddd}");

const TaskDataExporter kExporter;

} // namespace

TEST(TaskDataExporterTests, AnEmptyListGivesTheHeadingsAlone)
{
    EXPECT_EQ(kExporter.exportCSV({}),
              QStringLiteral("id,title,detail,status,priority,due_at,created_at,updated_at"));
    EXPECT_EQ(kExporter.exportMarkdown({}, at(0)),
              QStringLiteral(
                  "# Vellomark Export\n\nExported at: 2026-03-01T08:30:00Z\nSchema version: 1\n\nNo tasks."));
}

TEST(TaskDataExporterTests, CsvFieldsAreQuotedOnlyForCommasLineBreaksAndQuotes)
{
    const struct {
        QString title;
        QString expected;
    } cases[] = {
        {"plain", "plain"},
        {"a, b", "\"a, b\""},
        {"say \"hi\", then go", "\"say \"\"hi\"\", then go\""},
        {"quote\"only", "\"quote\"\"only\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"=SUM(A1)", "=SUM(A1)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const TodoTask task = makeTask(c.title, [](TodoTask& t) { t.id = kFirstId; });
        const QString csv = kExporter.exportCSV({task});
        const QString expectedRow =
            QStringLiteral("11111111-AAAA-4BBB-8CCC-DDDDDDDDDDDD,") + c.expected +
            QStringLiteral(",,TODO,MEDIUM,,2026-03-01T08:30:00Z,2026-03-01T08:30:00Z");
        EXPECT_EQ(csv.section(QLatin1Char('\n'), 1), expectedRow) << c.title.toStdString();
    }
}

TEST(TaskDataExporterTests, RowsAreOldestFirstWithEveryColumn)
{
    const TodoTaskList tasks{
        makeTask("newer",
                 [](TodoTask& t) {
                     t.id = kSecondId;
                     t.createdAt = at(60);
                     t.updatedAt = at(120);
                     t.detail = "with\ndetail";
                     t.priority = TodoTaskPriority::High;
                     t.status = TodoTaskStatus::Done;
                     t.dueAt = at(3600).addMSecs(500);
                     t.deletedAt = at(200);
                 }),
        makeTask("older", [](TodoTask& t) { t.id = kFirstId; }),
    };
    EXPECT_EQ(kExporter.exportCSV(tasks),
              QStringLiteral("id,title,detail,status,priority,due_at,created_at,updated_at\n"
                             "11111111-AAAA-4BBB-8CCC-DDDDDDDDDDDD,older,,TODO,MEDIUM,,2026-03-01T08:30:00Z,"
                             "2026-03-01T08:30:00Z\n"
                             "22222222-AAAA-4BBB-8CCC-DDDDDDDDDDDD,newer,\"with\ndetail\",DONE,HIGH,"
                             "2026-03-01T09:30:00Z,2026-03-01T08:31:00Z,2026-03-01T08:32:00Z"));
}

TEST(TaskDataExporterTests, MarkdownListsEachTaskWithItsOptionalLines)
{
    const TodoTaskList tasks{
        makeTask("Done *task*",
                 [](TodoTask& t) {
                     t.id = kSecondId;
                     t.createdAt = at(60);
                     t.status = TodoTaskStatus::Done;
                     t.priority = TodoTaskPriority::Low;
                     t.dueAt = at(3600);
                     t.deletedAt = at(7200);
                 }),
        makeTask("Archived",
                 [](TodoTask& t) {
                     t.id = kFirstId;
                     t.status = TodoTaskStatus::Archived;
                 }),
    };
    EXPECT_EQ(kExporter.exportMarkdown(tasks, at(86400)),
              QStringLiteral("# Vellomark Export\n"
                             "\n"
                             "Exported at: 2026-03-02T08:30:00Z\n"
                             "Schema version: 1\n"
                             "\n"
                             "- [ ] Archived\n"
                             "  - id: 11111111-AAAA-4BBB-8CCC-DDDDDDDDDDDD\n"
                             "  - status: ARCHIVED\n"
                             "  - priority: MEDIUM\n"
                             "- [x] Done *task*\n"
                             "  - id: 22222222-AAAA-4BBB-8CCC-DDDDDDDDDDDD\n"
                             "  - status: DONE\n"
                             "  - priority: LOW\n"
                             "  - due_at: 2026-03-01T09:30:00Z\n"
                             "  - deleted_at: 2026-03-01T10:30:00Z"));
}

TEST(TaskDataExporterTests, TasksCreatedAtTheSameInstantKeepTheGivenOrder)
{
    TodoTaskList tasks;
    for (const char* title : {"c", "a", "b"}) {
        tasks.append(makeTask(title));
    }
    const QString csv = kExporter.exportCSV(tasks);
    QStringList titles;
    for (const QString& row : csv.split(QLatin1Char('\n')).mid(1)) {
        titles.append(row.section(QLatin1Char(','), 1, 1));
    }
    EXPECT_EQ(titles, (QStringList{"c", "a", "b"}));
    EXPECT_TRUE(kExporter.exportMarkdown(tasks, at(0)).contains("- [ ] c\n  - id: "));
    EXPECT_LT(kExporter.exportMarkdown(tasks, at(0)).indexOf("] c"),
              kExporter.exportMarkdown(tasks, at(0)).indexOf("] a"));
}
