/*
 * Covers the task list kept as one JSON value in UserDefaults, and how TaskStore starts from it.
 * The persistence tells "nothing usable" (no value) from an empty list, and the store falls back
 * to its seed on the former. Tests put raw bytes under the storage key to imitate older or damaged
 * data, then check both what is loaded and what remains stored. Saving replaces the whole list or
 * leaves the stored bytes as they were.
 */
#include "Core/LegacyTaskListStore.h"
#include "Core/TaskStore.h"
#include "Platform/UserDefaults.h"
#include "TaskFixtures.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vellomark;
using test::at;
using test::makeTask;
using test::titlesOf;

namespace {

class LegacyTaskListStoreTest : public test::IsolatedHomeTest {
protected:
    // Declared before `persistence`, which is built from it; members are initialised in the order
    // of declaration.
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    UserDefaultsTaskStorePersistence persistence{defaults};

    // Goes around the encoder, so a test can store bytes that save() would not produce.
    void storeRaw(const QByteArray& json)
    {
        defaults->setData(UserDefaultsTaskStorePersistence::kStorageKey, json);
    }
    QByteArray storedRaw() const
    {
        return defaults->dataValue(UserDefaultsTaskStorePersistence::kStorageKey).value_or(QByteArray());
    }
};

// Has no "source", which the loader must fill in. Both dates have the same text, so one replace()
// changes the two together.
const char* const kGoodTask =
    R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"Pay rent","priority":"HIGH","status":"TODO",)"
    R"("createdAt":"2026-03-01T08:30:00Z","updatedAt":"2026-03-01T08:30:00Z"})";

// Joins the elements unchecked, so a broken one stays broken inside a well-formed array.
QByteArray arrayOf(std::initializer_list<QByteArray> elements)
{
    QByteArrayList list(elements);
    return "[" + list.join(',') + "]";
}

} // namespace

TEST_F(LegacyTaskListStoreTest, NothingStoredGivesNothingAndTheStoreStartsFromItsSeed)
{
    EXPECT_EQ(persistence.load(), std::nullopt);
    defaults->setString(UserDefaultsTaskStorePersistence::kStorageKey, QStringLiteral("[]"));
    EXPECT_EQ(persistence.load(), std::nullopt); // text, not a data value

    auto shared = std::make_shared<UserDefaultsTaskStorePersistence>(defaults);
    // Takes away the text value set above, so the store finds the key absent and the last check
    // can show that starting from the seed writes nothing.
    defaults->remove(UserDefaultsTaskStorePersistence::kStorageKey);
    test::FakeClock clock;
    TaskStore store({makeTask("seed")}, shared, {}, clock);
    EXPECT_EQ(titlesOf(store.tasks()), QStringList{"seed"});
    EXPECT_FALSE(defaults->contains(UserDefaultsTaskStorePersistence::kStorageKey));
}

TEST_F(LegacyTaskListStoreTest, AnEmptyArrayIsAnEmptyListNotNothing)
{
    storeRaw("[]");
    // An empty list must stay a value: taken for nothing, it would bring the seed back to a user
    // who had no tasks.
    EXPECT_EQ(persistence.load(), TodoTaskList{});
}

TEST_F(LegacyTaskListStoreTest, AnElementWithoutSourceLoadsAsManual)
{
    storeRaw(arrayOf({kGoodTask}));
    const auto loaded = persistence.load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1);
    EXPECT_EQ(loaded->at(0).source, TodoTaskSource::Manual);
    EXPECT_EQ(loaded->at(0).priority, TodoTaskPriority::High);
}

TEST_F(LegacyTaskListStoreTest, OneUnreadableElementMakesTheWholeListUnreadableAndLeavesItStored)
{
    // In most cases a good task stands before the bad element, so a loader that kept the readable
    // part would be noticed. The number 1772353800 is the same instant as the date it replaces,
    // and is refused for its form alone.
    const struct {
        const char* name;
        QByteArray stored;
    } cases[] = {
        {"missing title", arrayOf({kGoodTask, QByteArray(kGoodTask).replace(R"("title":"Pay rent",)", "")})},
        {"lower-case status", arrayOf({kGoodTask, QByteArray(kGoodTask).replace(R"("TODO")", R"("todo")")})},
        {"date as seconds",
         arrayOf({QByteArray(kGoodTask).replace(R"("2026-03-01T08:30:00Z")", "1772353800")})},
        {"element that is not an object", arrayOf({kGoodTask, "42"})},
        {"malformed JSON", "[{"},
        {"an object, not an array", kGoodTask},
        {"empty data", ""},
    };
    for (const auto& c : cases) {
        storeRaw(c.stored);
        EXPECT_EQ(persistence.load(), std::nullopt) << c.name;
        // Loading must not erase or rewrite what it could not read.
        EXPECT_EQ(storedRaw(), c.stored) << c.name;
    }
}

TEST_F(LegacyTaskListStoreTest, AnUnreadableListIsKeptUntilTheNextSave)
{
    const QByteArray broken = arrayOf({kGoodTask, QByteArray(kGoodTask).replace(R"("HIGH")", R"("high")")});
    storeRaw(broken);
    auto shared = std::make_shared<UserDefaultsTaskStorePersistence>(defaults);
    test::FakeClock clock;
    TaskStore store({makeTask("seed")}, shared, {}, clock);
    EXPECT_EQ(titlesOf(store.tasks()), QStringList{"seed"});
    // A second UserDefaults reads the file afresh, so this checks the disk and not what `defaults`
    // holds in memory.
    UserDefaults reread(UserDefaults::standardFilePath());
    EXPECT_EQ(reread.dataValue(UserDefaultsTaskStorePersistence::kStorageKey), broken);

    // The first change saves the store's list, which started from the seed, over the unreadable
    // one.
    store.complete(store.tasks()[0].id);
    EXPECT_EQ(titlesOf(*shared->load()), QStringList{"seed"});
}

TEST_F(LegacyTaskListStoreTest, SaveThenLoadKeepsOrderAndCutsDatesToWholeSeconds)
{
    const TodoTaskList tasks{
        makeTask("second",
                 [](TodoTask& t) {
                     // 750 ms, like the 999 below, would round up to the next second, so the
                     // expected values show that fractions are cut off.
                     t.dueAt = at(0).addMSecs(750);
                     t.createdAt = at(0).addMSecs(250);
                     t.detail = "with detail";
                 }),
        makeTask("first", [](TodoTask& t) { t.deletedAt = at(5).addMSecs(999); }),
    };
    persistence.save(tasks);

    const QJsonArray array = QJsonDocument::fromJson(storedRaw()).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_TRUE(array[0].toObject().contains("detail"));
    // An unset detail leaves its key out instead of writing a null.
    EXPECT_FALSE(array[1].toObject().contains("detail"));

    UserDefaultsTaskStorePersistence reopened(
        std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
    const auto loaded = reopened.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(titlesOf(*loaded), (QStringList{"second", "first"}));
    // Apart from the three cut dates, the loaded tasks must equal the saved ones in full.
    TodoTaskList expected = tasks;
    expected[0].dueAt = at(0);
    expected[0].createdAt = at(0);
    expected[1].deletedAt = at(5);
    EXPECT_EQ(*loaded, expected);
}

TEST_F(LegacyTaskListStoreTest, AListThatCannotBeEncodedWritesNothing)
{
    // A good list is stored first, so a failed save has something it could destroy.
    persistence.save({makeTask("kept")});
    const QByteArray before = storedRaw();
    // An invalid date has no text form, so the encoding fails and the earlier bytes must stay.
    persistence.save({makeTask("broken", [](TodoTask& t) { t.createdAt = QDateTime(); })});
    EXPECT_EQ(storedRaw(), before);
    // A date that could be written but not read back would lose the whole list at the
    // next start.
    persistence.save({makeTask(
        "far future", [](TodoTask& t) { t.dueAt = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC); })});
    EXPECT_EQ(storedRaw(), before);
    EXPECT_EQ(titlesOf(*persistence.load()), QStringList{"kept"});
}
