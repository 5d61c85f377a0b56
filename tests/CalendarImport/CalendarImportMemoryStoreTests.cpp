/*
 * Checks how remembered candidate states are kept as a JSON object in the user defaults. Tests
 * fill the value through a store or as raw bytes, then read it with newly built objects, so they
 * see what was stored and not what a live store still holds.
 */
#include "CalendarImportTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

using State = CalendarImportCandidateState;

class CalendarImportMemoryStoreTest : public test::IsolatedHomeTest {
protected:
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());

    QJsonObject stored() const
    {
        // Opens the same file through a second UserDefaults, so the result does not depend on
        // values held by the first. A missing value ends up as an empty object.
        return QJsonDocument::fromJson(UserDefaults(defaults->filePath())
                                           .dataValue(CalendarImportMemoryStore::kStatesKey)
                                           .value_or(""))
            .object();
    }
};

TEST_F(CalendarImportMemoryStoreTest, StartsEmptyWritesNothingAndKeepsWhatWasSaved)
{
    CalendarImportMemoryStore store(defaults);
    EXPECT_TRUE(store.states.isEmpty());
    EXPECT_FALSE(UserDefaults(defaults->filePath()).contains(CalendarImportMemoryStore::kStatesKey));

    store.states.insert(QStringLiteral("calendar:a:1"), State::Added);
    store.states.insert(QStringLiteral("reminder:b:2"), State::Ignored);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(stored(), (QJsonObject{{QStringLiteral("calendar:a:1"), QStringLiteral("added")},
                                     {QStringLiteral("reminder:b:2"), QStringLiteral("ignored")}}));
    EXPECT_EQ(CalendarImportMemoryStore(defaults).states, store.states);
}

TEST_F(CalendarImportMemoryStoreTest, ReadsTheStoredValuesItKnowsAndNothingOfAMapWithAnUnknownOne)
{
    // Loading is all or nothing: in the second row "added" would be valid, but the unknown
    // "skipped" beside it empties the whole map. The older word "reminderOnly" loads as Ignored.
    struct Case {
        QByteArray stored;
        QHash<QString, State> loaded;
    };
    const Case cases[] = {
        {R"({"k1":"added","k2":"ignored","k3":"reminderOnly"})",
         {{QStringLiteral("k1"), State::Added},
          {QStringLiteral("k2"), State::Ignored},
          {QStringLiteral("k3"), State::Ignored}}},
        {R"({"k1":"added","k2":"skipped"})", {}},
        {R"({"k1":true})", {}},
        {R"(["added"])", {}},
        {"not json", {}},
    };
    for (const Case& c : cases) {
        defaults->setData(CalendarImportMemoryStore::kStatesKey, c.stored);
        // The store reads its states when it is built, so each row needs a new one.
        EXPECT_EQ(CalendarImportMemoryStore(defaults).states, c.loaded) << c.stored.toStdString();
    }
    // The old value is written back in today's form.
    defaults->setData(CalendarImportMemoryStore::kStatesKey, R"({"k3":"reminderOnly"})");
    CalendarImportMemoryStore store(defaults);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(stored(), (QJsonObject{{QStringLiteral("k3"), QStringLiteral("ignored")}}));
    // The general parser does not accept the old word; turning it into Ignored belongs to the
    // store's loading alone.
    EXPECT_EQ(calendarImportCandidateStateFromRaw(QStringLiteral("reminderOnly")), std::nullopt);
}

TEST_F(CalendarImportMemoryStoreTest, AMapThatCannotBeWrittenAsJsonTextIsNotSaved)
{
    defaults->setData(CalendarImportMemoryStore::kStatesKey, R"({"k1":"added"})");
    CalendarImportMemoryStore store(defaults);
    // Half of a surrogate pair has no UTF-8 form, so a key made of it cannot become JSON text.
    store.states.insert(QString(QChar(0xD800)), State::Added); // a lone surrogate
    EXPECT_FALSE(store.save());
    EXPECT_EQ(stored(), (QJsonObject{{QStringLiteral("k1"), QStringLiteral("added")}}));
    // A failed save keeps the stored text as it was and also leaves both entries in memory.
    EXPECT_EQ(store.states.size(), 2);
}

} // namespace
