#include "Core/JsonCoding.h"
#include "Core/LocalSettingsStore.h"
#include "support/BlockedFolder.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace vellomark;
using vellomark::test::IsolatedHomeTest;

namespace {

class LocalSettingsStoreTest : public IsolatedHomeTest {
protected:
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());

    // What a new store reads after `stored` was written under `key`.
    AppSettings readWith(const QString& key, const QJsonValue& stored)
    {
        defaults->setValue(key, stored);
        return LocalSettingsStore(defaults).settings();
    }
};

TEST_F(LocalSettingsStoreTest, AnEmptyDomainGivesEveryDefaultAndWritesOnlyTheResetFlagsAndTheMarker)
{
    LocalSettingsStore store(defaults);
    const AppSettings& settings = store.settings();
    EXPECT_EQ(settings, AppSettings{});
    EXPECT_EQ(settings.language, AppLanguage::English);
    EXPECT_TRUE(settings.captureEnabled);
    EXPECT_EQ(settings.captureHotKey,
              (CaptureHotKey{49, 6144, QStringLiteral("space"), CaptureHotKeyPreset::ControlOptionSpace}));
    EXPECT_TRUE(settings.flightRemindersEnabled);
    EXPECT_TRUE(settings.flightReminderSoundEnabled);
    EXPECT_EQ(settings.flightReminderFrequency, FlightReminderFrequency::Medium);
    EXPECT_EQ(settings.flightReminderLeadTime, FlightReminderLeadTime::TenMinutes);
    EXPECT_EQ(settings.statusIslandMode, StatusIslandMode::Centered);
    EXPECT_EQ(settings.defaultTodaySortMode, DefaultTodaySortMode::Priority);
    EXPECT_FALSE(settings.agentMonitoringEnabled);
    EXPECT_TRUE(settings.claudeCodeMonitoringEnabled && settings.codexMonitoringEnabled &&
                settings.cursorMonitoringEnabled);

    UserDefaults written(defaults->filePath());
    QStringList keys;
    for (const QString& key :
         {SettingsKey::kCodexHooksTrustConfirmed, SettingsKey::kClaudeCodeConnectionVerified,
          SettingsKey::kCodexConnectionVerified, SettingsKey::kCursorConnectionVerified}) {
        EXPECT_EQ(written.boolValue(key), false) << key.toStdString();
    }
    EXPECT_EQ(written.integerValue(SettingsKey::kConnectionStateSchemaVersion), 1);
    QFile file(defaults->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().size(), 5);
}

TEST_F(LocalSettingsStoreTest, StoredValuesMatchExactlyAndAnythingElseFallsBackToTheDefault)
{
    struct Case {
        QString key;
        QJsonValue stored;
        std::function<bool(const AppSettings&)> holds;
    };
    const std::vector<Case> cases = {
        {SettingsKey::kLanguage, QStringLiteral("zh-Hans"),
         [](auto& s) { return s.language == AppLanguage::Chinese; }},
        {SettingsKey::kLanguage, QStringLiteral("ZH-HANS"),
         [](auto& s) { return s.language == AppLanguage::English; }},
        {SettingsKey::kLanguage, QStringLiteral("fr"),
         [](auto& s) { return s.language == AppLanguage::English; }},
        {SettingsKey::kLanguage, 7, [](auto& s) { return s.language == AppLanguage::English; }},
        {SettingsKey::kStatusIslandMode, QStringLiteral("hidden"),
         [](auto& s) { return s.statusIslandMode == StatusIslandMode::Hidden; }},
        {SettingsKey::kStatusIslandMode, QStringLiteral("menuBarOnly"),
         [](auto& s) { return s.statusIslandMode == StatusIslandMode::MenuBarOnly; }},
        {SettingsKey::kStatusIslandMode, QStringLiteral("MenuBarOnly"),
         [](auto& s) { return s.statusIslandMode == StatusIslandMode::Centered; }},
        {SettingsKey::kFlightReminderFrequency, QStringLiteral("low"),
         [](auto& s) { return s.flightReminderFrequency == FlightReminderFrequency::Low; }},
        {SettingsKey::kFlightReminderFrequency, QStringLiteral("HIGH"),
         [](auto& s) { return s.flightReminderFrequency == FlightReminderFrequency::Medium; }},
        {SettingsKey::kFlightReminderFrequency, QJsonArray{QStringLiteral("high")},
         [](auto& s) { return s.flightReminderFrequency == FlightReminderFrequency::Medium; }},
        {SettingsKey::kFlightReminderLeadTime, QStringLiteral("sixHours"),
         [](auto& s) { return s.flightReminderLeadTime == FlightReminderLeadTime::SixHours; }},
        {SettingsKey::kFlightReminderLeadTime, QStringLiteral("6h"),
         [](auto& s) { return s.flightReminderLeadTime == FlightReminderLeadTime::TenMinutes; }},
        {SettingsKey::kDefaultTodaySortMode, QStringLiteral("created"),
         [](auto& s) { return s.defaultTodaySortMode == DefaultTodaySortMode::Created; }},
        {SettingsKey::kDefaultTodaySortMode, QStringLiteral("Due"),
         [](auto& s) { return s.defaultTodaySortMode == DefaultTodaySortMode::Priority; }},
        {SettingsKey::kFlightRemindersEnabled, false, [](auto& s) { return !s.flightRemindersEnabled; }},
        {SettingsKey::kFlightRemindersEnabled, QStringLiteral("false"),
         [](auto& s) { return s.flightRemindersEnabled; }},
        {SettingsKey::kFlightReminderSoundEnabled, 0, [](auto& s) { return s.flightReminderSoundEnabled; }},
        {SettingsKey::kCaptureEnabled, false, [](auto& s) { return !s.captureEnabled; }},
        {SettingsKey::kAgentMonitoringEnabled, true, [](auto& s) { return s.agentMonitoringEnabled; }},
        {SettingsKey::kAgentMonitoringEnabled, QJsonValue::Null,
         [](auto& s) { return !s.agentMonitoringEnabled; }},
        {SettingsKey::kOnboardingCompleted, true, [](auto& s) { return s.onboardingCompleted; }},
    };
    for (const Case& c : cases) {
        defaults->remove(c.key);
        EXPECT_TRUE(c.holds(readWith(c.key, c.stored)))
            << c.key.toStdString() << " = " << QJsonDocument(QJsonArray{c.stored}).toJson().toStdString();
    }
}

TEST_F(LocalSettingsStoreTest, TheStoredHotKeyIsReadFromItsKeysWithAFallbackToThePreset)
{
    struct Case {
        const char* name;
        QJsonObject stored;
        CaptureHotKey expected;
    };
    const CaptureHotKey controlOption = CaptureHotKey::fromPreset(CaptureHotKeyPreset::ControlOptionSpace);
    const CaptureHotKey commandShift = CaptureHotKey::fromPreset(CaptureHotKeyPreset::CommandShiftSpace);
    const QString custom = QStringLiteral("custom");
    const std::vector<Case> cases = {
        {"nothing stored", {}, CaptureHotKey::defaultKey()},
        {"preset", {{SettingsKey::kHotKeyPreset, QStringLiteral("commandShiftSpace")}}, commandShift},
        {"unknown preset",
         {{SettingsKey::kHotKeyPreset, QStringLiteral("hyperSpace")}},
         CaptureHotKey::defaultKey()},
        {"custom equal to a preset",
         {{SettingsKey::kHotKeyKind, custom},
          {SettingsKey::kHotKeyKeyCode, 49},
          {SettingsKey::kHotKeyModifiers, 6144},
          {SettingsKey::kHotKeyLabel, QStringLiteral("whatever")}},
         controlOption},
        {"custom with a padded label",
         {{SettingsKey::kHotKeyKind, custom},
          {SettingsKey::kHotKeyKeyCode, 36},
          {SettingsKey::kHotKeyModifiers, 256},
          {SettingsKey::kHotKeyLabel, QStringLiteral(" \t return\n")}},
         {36, 256, QStringLiteral("return"), std::nullopt}},
        {"custom without a label",
         {{SettingsKey::kHotKeyKind, custom},
          {SettingsKey::kHotKeyKeyCode, 0},
          {SettingsKey::kHotKeyModifiers, 4096}},
         {0, 4096, QStringLiteral("key"), std::nullopt}},
        {"custom Space with another mask",
         {{SettingsKey::kHotKeyKind, custom},
          {SettingsKey::kHotKeyKeyCode, 49},
          {SettingsKey::kHotKeyModifiers, 256}},
         {49, 256, QStringLiteral("key"), std::nullopt}},
        {"custom without modifiers",
         {{SettingsKey::kHotKeyKind, custom},
          {SettingsKey::kHotKeyKeyCode, 36},
          {SettingsKey::kHotKeyPreset, QStringLiteral("controlOptionSpace")}},
         controlOption},
        {"custom key code of the wrong type",
         {{SettingsKey::kHotKeyKind, custom},
          {SettingsKey::kHotKeyKeyCode, QStringLiteral("36")},
          {SettingsKey::kHotKeyModifiers, 256}},
         CaptureHotKey::defaultKey()},
        {"custom numbers outside 32 bits",
         {{SettingsKey::kHotKeyKind, custom},
          {SettingsKey::kHotKeyKeyCode, 4294967296.0},
          {SettingsKey::kHotKeyModifiers, -1}},
         CaptureHotKey::defaultKey()},
        {"kind in capitals",
         {{SettingsKey::kHotKeyKind, QStringLiteral("Custom")},
          {SettingsKey::kHotKeyKeyCode, 36},
          {SettingsKey::kHotKeyModifiers, 256}},
         CaptureHotKey::defaultKey()},
    };
    for (const Case& c : cases) {
        UserDefaults stored(QStringLiteral("%1/hotkey-%2.json").arg(home().path()).arg(&c - cases.data()));
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it) {
            stored.setValue(it.key(), it.value());
        }
        EXPECT_EQ(LocalSettingsStore::storedCaptureHotKey(stored), c.expected) << c.name;
    }
}

TEST_F(LocalSettingsStoreTest, TrustAndConnectionFlagsStartOverOnceWhenTheMarkerIsMissing)
{
    defaults->setBool(SettingsKey::kCodexConnectionVerified, true);
    defaults->setBool(SettingsKey::kCodexHooksTrustConfirmed, true);
    {
        LocalSettingsStore store(defaults);
        EXPECT_FALSE(store.settings().codexConnectionVerified);
        EXPECT_FALSE(store.settings().codexHooksTrustConfirmed);
        EXPECT_EQ(defaults->boolValue(SettingsKey::kCodexConnectionVerified), false);
    }
    defaults->setBool(SettingsKey::kCodexConnectionVerified, true);
    LocalSettingsStore later(defaults);
    EXPECT_TRUE(later.settings().codexConnectionVerified);
    EXPECT_TRUE(later.isAgentConnectionVerified(AgentProvider::Codex));
    EXPECT_FALSE(later.isAgentConnectionVerified(AgentProvider::Cursor));
    EXPECT_EQ(defaults->boolValue(SettingsKey::kCodexConnectionVerified), true);
}

// One case per setter: what it writes under which key, and what the settings then hold.
struct SetterCase {
    std::function<bool(LocalSettingsStore&)> set;
    QString key;
    QJsonValue written;
    std::function<bool(const AppSettings&)> holds;
};

std::vector<SetterCase> setterCases()
{
    return std::vector<SetterCase>{
        {[](auto& s) { return s.updateLanguage(AppLanguage::Chinese); }, SettingsKey::kLanguage,
         QStringLiteral("zh-Hans"), [](auto& s) { return s.language == AppLanguage::Chinese; }},
        {[](auto& s) { return s.updateLanguage(AppLanguage::English); }, SettingsKey::kLanguage,
         QStringLiteral("en"), [](auto& s) { return s.language == AppLanguage::English; }},
        {[](auto& s) { return s.updateFlightRemindersEnabled(true); }, SettingsKey::kFlightRemindersEnabled,
         true, [](auto& s) { return s.flightRemindersEnabled; }},
        {[](auto& s) { return s.updateFlightReminderSoundEnabled(false); },
         SettingsKey::kFlightReminderSoundEnabled, false,
         [](auto& s) { return !s.flightReminderSoundEnabled; }},
        {[](auto& s) { return s.updateFlightReminderFrequency(FlightReminderFrequency::High); },
         SettingsKey::kFlightReminderFrequency, QStringLiteral("high"),
         [](auto& s) { return s.flightReminderFrequency == FlightReminderFrequency::High; }},
        {[](auto& s) { return s.updateFlightReminderLeadTime(FlightReminderLeadTime::FourHours); },
         SettingsKey::kFlightReminderLeadTime, QStringLiteral("fourHours"),
         [](auto& s) { return s.flightReminderLeadTime == FlightReminderLeadTime::FourHours; }},
        {[](auto& s) { return s.updateFlightReminderAtDeadlineEnabled(false); },
         SettingsKey::kFlightReminderAtDeadline, false,
         [](auto& s) { return !s.flightReminderAtDeadlineEnabled; }},
        {[](auto& s) { return s.updateConservativeFlightSilenceEnabled(false); },
         SettingsKey::kConservativeSilence, false,
         [](auto& s) { return !s.conservativeFlightSilenceEnabled; }},
        {[](auto& s) { return s.updateStatusIslandMode(StatusIslandMode::MenuBarOnly); },
         SettingsKey::kStatusIslandMode, QStringLiteral("menuBarOnly"),
         [](auto& s) { return s.statusIslandMode == StatusIslandMode::MenuBarOnly; }},
        {[](auto& s) { return s.updateDefaultTodaySortMode(DefaultTodaySortMode::Due); },
         SettingsKey::kDefaultTodaySortMode, QStringLiteral("due"),
         [](auto& s) { return s.defaultTodaySortMode == DefaultTodaySortMode::Due; }},
        {[](auto& s) { return s.updateAgentMonitoringEnabled(true); }, SettingsKey::kAgentMonitoringEnabled,
         true, [](auto& s) { return s.agentMonitoringEnabled; }},
        {[](auto& s) { return s.updateClaudeCodeMonitoringEnabled(false); },
         SettingsKey::kClaudeCodeMonitoringEnabled, false,
         [](auto& s) { return !s.claudeCodeMonitoringEnabled; }},
        {[](auto& s) { return s.updateCodexMonitoringEnabled(false); }, SettingsKey::kCodexMonitoringEnabled,
         false, [](auto& s) { return !s.codexMonitoringEnabled; }},
        {[](auto& s) { return s.updateCursorMonitoringEnabled(false); },
         SettingsKey::kCursorMonitoringEnabled, false, [](auto& s) { return !s.cursorMonitoringEnabled; }},
        {[](auto& s) { return s.updateOnboardingCompleted(true); }, SettingsKey::kOnboardingCompleted, true,
         [](auto& s) { return s.onboardingCompleted; }},
        {[](auto& s) { return s.updateAgentOnboardingSkipped(true); }, SettingsKey::kAgentOnboardingSkipped,
         true, [](auto& s) { return s.agentOnboardingSkipped; }},
        {[](auto& s) { return s.updateCodexHooksTrustConfirmed(true); },
         SettingsKey::kCodexHooksTrustConfirmed, true, [](auto& s) { return s.codexHooksTrustConfirmed; }},
        {[](auto& s) { return s.updateCodexHooksTrustConfirmed(false); },
         SettingsKey::kCodexHooksTrustConfirmed, false, [](auto& s) { return !s.codexHooksTrustConfirmed; }},
        {[](auto& s) { return s.updateAgentConnectionVerified(AgentProvider::ClaudeCode, true); },
         SettingsKey::kClaudeCodeConnectionVerified, true,
         [](auto& s) { return s.claudeCodeConnectionVerified; }},
        {[](auto& s) { return s.updateAgentConnectionVerified(AgentProvider::Cursor, true); },
         SettingsKey::kCursorConnectionVerified, true, [](auto& s) { return s.cursorConnectionVerified; }},
    };
}

TEST_F(LocalSettingsStoreTest, EverySetterPublishesOnceAndWritesItsKeyEvenWithoutAChange)
{
    LocalSettingsStore store(defaults);
    const std::vector<SetterCase> cases = setterCases();
    for (const SetterCase& c : cases) {
        defaults->remove(c.key);
        QSignalSpy spy(&store, &LocalSettingsStore::settingsChanged);
        EXPECT_TRUE(c.set(store)) << c.key.toStdString();
        ASSERT_EQ(spy.count(), 1) << c.key.toStdString();
        EXPECT_TRUE(c.holds(spy.at(0).at(0).value<AppSettings>())) << c.key.toStdString();
        EXPECT_TRUE(c.holds(store.settings())) << c.key.toStdString();
        EXPECT_EQ(UserDefaults(defaults->filePath()).value(c.key), c.written) << c.key.toStdString();
        EXPECT_TRUE(
            c.holds(LocalSettingsStore(std::make_shared<UserDefaults>(defaults->filePath())).settings()))
            << c.key.toStdString() << " does not survive a restart";
    }
}

// A setter whose write fails keeps its change for the run: it is published once and stays in
// memory (the first-start guide's flag too, so Skip ends the guide), the file keeps what it
// had, the failure is said, and the store tells why settings are not kept. Once the folder
// can be written again, the quit's last try stores every change made meanwhile.
TEST_F(LocalSettingsStoreTest, ASetterThatCannotSaveKeepsItsChangeForTheRunAndSaysWhy)
{
    LocalSettingsStore store(defaults);
    QSignalSpy failures(&store, &LocalSettingsStore::writeFailed);
    QSignalSpy problems(&store, &LocalSettingsStore::fileProblemChanged);
    std::vector<SetterCase> cases = setterCases();
    cases.push_back(
        {[](auto& s) {
             return s.updateCaptureHotKey(CaptureHotKey{12, 256, QStringLiteral("q"), std::nullopt});
         },
         SettingsKey::kHotKeyKind, QStringLiteral("custom"),
         [](auto& s) { return s.captureHotKey.keyCode == 12; }});
    cases.push_back({[](auto& s) { return s.updateOnboardingCompleted(true); },
                     SettingsKey::kOnboardingCompleted, true, [](auto& s) { return s.onboardingCompleted; }});
    const QByteArray fileBefore = [&] {
        QFile file(defaults->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    {
        const test::BlockedFolder blocked(QFileInfo(defaults->filePath()).absolutePath());
        ASSERT_TRUE(blocked.isBlocked());
        for (const SetterCase& c : cases) {
            SCOPED_TRACE(c.key.toStdString());
            QSignalSpy spy(&store, &LocalSettingsStore::settingsChanged);
            const int failuresBefore = static_cast<int>(failures.count());
            EXPECT_FALSE(c.set(store));
            ASSERT_EQ(spy.count(), 1) << "the change alone";
            EXPECT_TRUE(c.holds(spy.at(0).at(0).value<AppSettings>()));
            EXPECT_TRUE(c.holds(store.settings())) << "the change stands";
            EXPECT_EQ(defaults->value(c.key), c.written) << "and is held in memory";
            EXPECT_EQ(failures.count(), failuresBefore + 1);
            EXPECT_EQ(store.fileProblem().kind, SettingsFileProblem::Kind::WriteFailed);
        }
        EXPECT_EQ(problems.count(), 1) << "told once, not at every change";
    }
    QFile file(defaults->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), fileBefore) << "the file kept what it had";
    file.close();

    const AppSettings changed = store.settings();
    EXPECT_TRUE(defaults->writeAgain());
    const AppSettings reread =
        LocalSettingsStore(std::make_shared<UserDefaults>(defaults->filePath())).settings();
    EXPECT_EQ(reread, changed) << "every change made meanwhile is stored";
    EXPECT_TRUE(store.updateDefaultTodaySortMode(changed.defaultTodaySortMode));
    EXPECT_EQ(store.fileProblem().kind, SettingsFileProblem::Kind::None);
    EXPECT_EQ(problems.count(), 2) << "saving works again";
}

TEST_F(LocalSettingsStoreTest, HotKeysAreNormalisedAndStoredAsPresetOrCustomKeys)
{
    LocalSettingsStore store(defaults);
    store.updateCaptureHotKey({36, 768, QStringLiteral("return"), std::nullopt});
    EXPECT_EQ(defaults->stringValue(SettingsKey::kHotKeyKind), QStringLiteral("custom"));
    EXPECT_EQ(defaults->integerValue(SettingsKey::kHotKeyKeyCode), 36);
    EXPECT_EQ(defaults->integerValue(SettingsKey::kHotKeyModifiers), 768);
    EXPECT_EQ(defaults->stringValue(SettingsKey::kHotKeyLabel), QStringLiteral("return"));

    // A custom chord equal to a preset is kept as that preset.
    store.updateCaptureHotKey({49, 768, QStringLiteral("Space bar"), std::nullopt});
    EXPECT_EQ(store.settings().captureHotKey,
              CaptureHotKey::fromPreset(CaptureHotKeyPreset::CommandShiftSpace));
    EXPECT_EQ(defaults->stringValue(SettingsKey::kHotKeyKind), QStringLiteral("preset"));
    EXPECT_EQ(defaults->stringValue(SettingsKey::kHotKeyPreset), QStringLiteral("commandShiftSpace"));
    for (const QString& key :
         {SettingsKey::kHotKeyKeyCode, SettingsKey::kHotKeyModifiers, SettingsKey::kHotKeyLabel}) {
        EXPECT_FALSE(defaults->contains(key)) << key.toStdString();
    }

    // A later custom chord leaves the preset text as it was.
    store.updateCaptureHotKey({12, 4096, QStringLiteral("q"), std::nullopt});
    EXPECT_EQ(defaults->stringValue(SettingsKey::kHotKeyPreset), QStringLiteral("commandShiftSpace"));
    EXPECT_EQ(
        LocalSettingsStore(std::make_shared<UserDefaults>(defaults->filePath())).settings().captureHotKey,
        (CaptureHotKey{12, 4096, QStringLiteral("q"), std::nullopt}));
}

TEST(CaptureHotKeyTest, NormalisesOnlyExactPresetChordsAndReadsItsJsonStrictly)
{
    const CaptureHotKey custom{49, 2048 | 256, QStringLiteral("space"), std::nullopt};
    EXPECT_EQ(custom.normalizedToPreset(), custom);
    const CaptureHotKey mislabelled{49, 2048, QStringLiteral("Leertaste"),
                                    CaptureHotKeyPreset::CommandShiftSpace};
    EXPECT_EQ(mislabelled.normalizedToPreset(), CaptureHotKey::fromPreset(CaptureHotKeyPreset::OptionSpace));

    const CaptureHotKey chord{36, 4096, QStringLiteral("return"), std::nullopt};
    EXPECT_FALSE(chord.toJson().contains(QStringLiteral("preset")));
    EXPECT_EQ(CaptureHotKey::fromJson(chord.toJson()), chord);
    EXPECT_EQ(CaptureHotKey::fromJson(CaptureHotKey::defaultKey().toJson()), CaptureHotKey::defaultKey());
    const QJsonObject bad[] = {
        {{QStringLiteral("keyCode"), 36}, {QStringLiteral("keyLabel"), QStringLiteral("x")}},
        {{QStringLiteral("keyCode"), -1},
         {QStringLiteral("carbonModifiers"), 0},
         {QStringLiteral("keyLabel"), QStringLiteral("x")}},
        {{QStringLiteral("keyCode"), 1.5},
         {QStringLiteral("carbonModifiers"), 0},
         {QStringLiteral("keyLabel"), QStringLiteral("x")}},
        {{QStringLiteral("keyCode"), 1},
         {QStringLiteral("carbonModifiers"), 0},
         {QStringLiteral("keyLabel"), QStringLiteral("x")},
         {QStringLiteral("preset"), QStringLiteral("OptionSpace")}},
    };
    for (const QJsonObject& object : bad) {
        EXPECT_THROW(CaptureHotKey::fromJson(object), JsonDecodingError);
    }
}

TEST(FlightReminderLeadTimeTest, IntervalsAndTitlesInBothLanguages)
{
    struct Case {
        FlightReminderLeadTime leadTime;
        int seconds;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {FlightReminderLeadTime::TenMinutes, 600, "10 minutes before due", "截止前 10 分钟"},
        {FlightReminderLeadTime::ThirtyMinutes, 1800, "30 minutes before due", "截止前 30 分钟"},
        {FlightReminderLeadTime::OneHour, 3600, "1 hour before due", "截止前 1 小时"},
        {FlightReminderLeadTime::FourHours, 14400, "4 hours before due", "截止前 4 小时"},
        {FlightReminderLeadTime::SixHours, 21600, "6 hours before due", "截止前 6 小时"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leadTimeInterval(c.leadTime), c.seconds);
        EXPECT_EQ(leadTimeTitle(c.leadTime, AppCopy{AppLanguage::English}), QString::fromUtf8(c.english));
        EXPECT_EQ(leadTimeTitle(c.leadTime, AppCopy{AppLanguage::Chinese}), QString::fromUtf8(c.chinese));
        EXPECT_EQ(flightReminderLeadTimeFromRaw(toRaw(c.leadTime)), c.leadTime);
    }
}

} // namespace
