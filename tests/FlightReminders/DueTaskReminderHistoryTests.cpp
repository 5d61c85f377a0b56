/*
 * Checks how the history of shown reminders is kept in the user defaults, as JSON data that maps
 * reminder keys to times. The tests write through one history object and read through a new one,
 * so that what they see has passed through the stored form. They also cover stored data that
 * cannot be read, and the pruning of entries that are too old or belong to no listed task.
 */
#include "Core/JsonCoding.h"
#include "FlightReminders/Core/DueTaskReminderHistory.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
// Stored times count seconds from this instant, not from the Unix epoch. For `kNow` that is
// 1772442000 - 978307200 = 794134800.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

class DueTaskReminderHistoryTest : public test::IsolatedHomeTest {
protected:
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    QUuid task = QUuid::createUuid();
    // 1772445600 is 10:00 UTC on the day of `kNow`, one hour later. The key has to begin with the
    // identifier of `task`, or pruning would treat the entry as an orphan.
    QString key = uuidText(task) + QStringLiteral("|1772445600|tenMinutes|lead");
};

TEST_F(DueTaskReminderHistoryTest, StoredAsJsonDataWithReferenceDateSecondsAndReadBack)
{
    DueTaskReminderHistory history(defaults);
    EXPECT_TRUE(history.entries().isEmpty());
    history.record(key, kNow.addMSecs(250));

    const auto data = defaults->dataValue(DueTaskReminderHistory::kDefaultsKey);
    ASSERT_TRUE(data);
    const QJsonObject stored = QJsonDocument::fromJson(*data).object();
    EXPECT_EQ(stored.keys(), QStringList{QStringLiteral("entries")});
    // Fractions of a second are kept: 250 ms after `kNow` is stored as 794134800.25.
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("entries")).toObject().value(key).toDouble(),
                     kReferenceDate.secsTo(kNow) + 0.25);

    // A separate UserDefaults on the same file shows that the entry reached the file and not just
    // the shared object.
    const DueTaskReminderHistory again(std::make_shared<UserDefaults>(defaults->filePath()));
    EXPECT_EQ(again.entries().value(key), kNow.addMSecs(250));
    EXPECT_TRUE(again.hasReminded(key));
}

TEST_F(DueTaskReminderHistoryTest, UnreadableStoredDataReadsAsEmptyAndStaysUntilARealChange)
{
    // One bad value spoils the whole set: in the row with `k` and `j` the first is a proper
    // number, yet nothing is read because the second is null. 1e300 is a number too, but gives no
    // usable time.
    const QByteArray cases[] = {
        QByteArray("not json"),
        QByteArray("[]"),
        QByteArray("{}"),
        QByteArray(R"({"entries": []})"),
        QByteArray(R"({"entries": {"k": "yesterday"}})"),
        QByteArray(R"({"entries": {"k": 1e300}})"),
        QByteArray(R"({"entries": {"k": 1, "j": null}})"),
        QByteArray(),
    };
    for (const QByteArray& stored : cases) {
        SCOPED_TRACE(stored.toStdString());
        defaults->setData(DueTaskReminderHistory::kDefaultsKey, stored);
        DueTaskReminderHistory history(defaults);
        EXPECT_TRUE(history.entries().isEmpty());

        history.prune({task}, kNow);
        EXPECT_EQ(defaults->dataValue(DueTaskReminderHistory::kDefaultsKey), stored)
            << "pruning nothing writes nothing";

        history.record(key, kNow);
        // The new entry replaces the unreadable data, so exactly one key is left.
        EXPECT_EQ(DueTaskReminderHistory(defaults).entries().keys(), QStringList{key});
    }

    defaults->setString(DueTaskReminderHistory::kDefaultsKey, QStringLiteral("{\"entries\":{}}"));
    EXPECT_TRUE(DueTaskReminderHistory(defaults).entries().isEmpty()) << "text is not data";
    defaults->setData(DueTaskReminderHistory::kDefaultsKey, QByteArray(R"({"entries": {}})"));
    EXPECT_TRUE(DueTaskReminderHistory(defaults).entries().isEmpty());
}

TEST_F(DueTaskReminderHistoryTest, PruneForgetsOldOrphanedAndUnreadableKeys)
{
    const QUuid gone = QUuid::createUuid();
    // The second field only keeps the keys distinct. Age goes by the recorded time: `edgeKey`
    // names a second in 1970 and is still kept.
    const QString oldKey = uuidText(task) + QStringLiteral("|1|deadline");
    const QString edgeKey = uuidText(task) + QStringLiteral("|2|deadline");
    const QString orphanKey = uuidText(gone) + QStringLiteral("|3|deadline");
    const QString badKey = QStringLiteral("nonsense|4|deadline");
    const qint64 thirtyDays = DueTaskReminderHistory::kRetentionSeconds;
    {
        DueTaskReminderHistory history(defaults);
        history.record(key, kNow);
        // One second past the retention limit is dropped; the next entry, exactly at the limit,
        // stays.
        history.record(oldKey, kNow.addSecs(-thirtyDays - 1));
        history.record(edgeKey, kNow.addSecs(-thirtyDays));
        history.record(orphanKey, kNow);
        history.record(badKey, kNow);
        history.prune({task}, kNow);
        // Both lists are sorted, so the comparison does not depend on the order in which the keys
        // come out.
        QStringList kept = history.entries().keys();
        kept.sort();
        QStringList expected{key, edgeKey};
        expected.sort();
        EXPECT_EQ(kept, expected);
    }
    QStringList stored = DueTaskReminderHistory(defaults).entries().keys();
    stored.sort();
    QStringList expected{key, edgeKey};
    expected.sort();
    EXPECT_EQ(stored, expected) << "the pruned history is written at once";
}

} // namespace
} // namespace vellomark
