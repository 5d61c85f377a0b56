/*
 * Checks the path from a key press to a stored capture shortcut, first as pure conversions and
 * then through a live settings window. Qt key events become a key code, a modifier mask and some
 * text; that triple either becomes a hotkey or is refused; the hotkey is then turned into a title
 * and a spoken phrase. The window tests share a fixture whose rig logs the suspend, restore and
 * update calls, holds the registered key and can be told to refuse keys. Their checks follow the
 * saved key and the registered key separately, because the two differ while recording is under
 * way.
 */
#include "Core/ShortcutKeyToken.h"
#include "Settings/Core/ShortcutRecorderKeys.h"
#include "Settings/SettingsTestRig.h"
#include "Settings/SettingsView.h"
#include "Settings/ShortcutKeyChordView.h"
#include "Settings/ShortcutRecorderHost.h"
#include "UI/Colors.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// Short names for the stored mask bits. On the Qt side, MetaModifier maps to kSuper and
// AltModifier to kAlt.
constexpr quint32 kSuper = HotKeyModifier::kCommand;
constexpr quint32 kShift = HotKeyModifier::kShift;
constexpr quint32 kAlt = HotKeyModifier::kOption;
constexpr quint32 kCtrl = HotKeyModifier::kControl;

TEST(ShortcutRecorderKeys, ChordsFromKeyPresses)
{
    // A press yields a hotkey only if it has a key code, a usable label and a modifier other than
    // Shift alone. The label comes from the code where the text is empty, as with 96 giving "F5",
    // and otherwise from the upper-cased text, so "t" gives "T". Text of blanks alone counts as no
    // label. Code 59 is refused even with kCtrl set, because it is itself a modifier key.
    const struct {
        const char* name;
        RecordedKeyPress press;
        // An empty optional means the press must be refused. The literal 0x900 in the Delete row
        // pins the numeric value of kSuper | kAlt, so changing either bit shows up here.
        std::optional<CaptureHotKey> expected;
    } cases[] = {
        {"Alt+Space preset", {49, kAlt, " "}, CaptureHotKey::fromPreset(CaptureHotKeyPreset::OptionSpace)},
        {"Ctrl+Alt+Space preset",
         {49, kCtrl | kAlt, " "},
         CaptureHotKey::fromPreset(CaptureHotKeyPreset::ControlOptionSpace)},
        {"Super+Shift+Space preset",
         {49, kSuper | kShift, " "},
         CaptureHotKey::fromPreset(CaptureHotKeyPreset::CommandShiftSpace)},
        {"Super+F5", {96, kSuper, ""}, CaptureHotKey{96, kSuper, "F5", std::nullopt}},
        {"Super+Alt+Delete", {51, kSuper | kAlt, ""}, CaptureHotKey{51, 0x900, "delete", std::nullopt}},
        {"Ctrl+T upper-cased", {17, kCtrl, "t"}, CaptureHotKey{17, kCtrl, "T", std::nullopt}},
        {"Ctrl+Page Up", {116, kCtrl, ""}, CaptureHotKey{116, kCtrl, "page up", std::nullopt}},
        {"Shift alone is not enough", {0, kShift, "A"}, std::nullopt},
        {"no modifier", {0, 0, "a"}, std::nullopt},
        {"modifier key alone", {59, kCtrl, ""}, std::nullopt},
        {"key without a code", {std::nullopt, kCtrl, "é"}, std::nullopt},
        {"key without a label", {10, kCtrl, "  "}, std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ShortcutRecorderKeys::makeCaptureHotKey(entry.press), entry.expected) << entry.name;
    }
    // Code 57 must stay out of the modifier-only set, and a code that is no function key, such as
    // 36, gets an empty optional instead of a made-up label.
    EXPECT_FALSE(ShortcutRecorderKeys::modifierOnlyKeyCodes().contains(57));
    EXPECT_EQ(ShortcutRecorderKeys::functionKeyLabel(90), QStringLiteral("F20"));
    EXPECT_EQ(ShortcutRecorderKeys::functionKeyLabel(36), std::nullopt);
}

// Linux keyboards name the modifiers; no other desktop's symbols or words appear. A screen
// reader says the chord in the interface language.
TEST(ShortcutRecorderKeys, ChordTitlesAndTokensUseLinuxKeyNames)
{
    // Modifiers come out in the fixed order Super, Ctrl, Alt, Shift, however the mask was put
    // together. The title upper-cases the label "a" to "A", while the spoken form keeps it as
    // stored. With no modifiers and an empty label the result is the fallback word "Key", even
    // though the hotkey has a code.
    const struct {
        CaptureHotKey hotKey;
        QString title;
        QString spoken;
        QString spokenChinese;
    } cases[] = {
        {CaptureHotKey::defaultKey(), "Ctrl + Alt + Space", "control plus alt plus space",
         "Control 加 Alt 加 空格"},
        {CaptureHotKey::fromPreset(CaptureHotKeyPreset::OptionSpace), "Alt + Space", "alt plus space",
         "Alt 加 空格"},
        {CaptureHotKey{40, kSuper | kShift, "K", std::nullopt}, "Super + Shift + K",
         "super plus shift plus K", "Super 加 Shift 加 K"},
        {CaptureHotKey{116, kCtrl | kAlt, "page up", std::nullopt}, "Ctrl + Alt + Page Up",
         "control plus alt plus page up", "Control 加 Alt 加 上翻页"},
        {CaptureHotKey{0, kSuper | kCtrl | kAlt | kShift, "a", std::nullopt},
         "Super + Ctrl + Alt + Shift + A", "super plus control plus alt plus shift plus a",
         "Super 加 Control 加 Alt 加 Shift 加 a"},
        {CaptureHotKey{122, 0, "", std::nullopt}, "Key", "key", "按键"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(readableShortcutTitle(entry.hotKey), entry.title);
        // Both languages are spoken from one token list, so the tokens themselves must not depend
        // on the language.
        const QList<ShortcutKeyToken> tokens = shortcutTokens(entry.hotKey);
        EXPECT_EQ(spokenShortcut(tokens, AppLanguage::English), entry.spoken);
        EXPECT_EQ(spokenShortcut(tokens, AppLanguage::Chinese), entry.spokenChinese);
        for (const ShortcutKeyToken& token : tokens) {
            EXPECT_FALSE(token.symbol.has_value()) << entry.title.toStdString();
        }
    }
    // The chord inside the Chinese sentence keeps its Latin key names; only the spoken form
    // translates Space.
    EXPECT_EQ(AppCopy{AppLanguage::Chinese}.shortcutAlreadyInUse(
                  readableShortcutTitle(CaptureHotKey::defaultKey())),
              QStringLiteral("快捷键“Ctrl + Alt + Space”已被其他应用或系统快捷键占用。"));
}

TEST(ShortcutRecorderKeys, QtKeyEventsBecomeStoredCodesAndMasks)
{
    // A modifier key's own bit is dropped from the mask: Key_Control with ControlModifier gives
    // code 59 and mask 0. Keys such as Space and F5 carry no text here, which leaves their label
    // to be derived from the code later.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        RecordedKeyPress expected;
    } cases[] = {
        {Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, {49, kCtrl | kAlt, QString()}},
        {Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, {40, kSuper | kShift, "K"}},
        {Qt::Key_F5, Qt::ControlModifier, {96, kCtrl, QString()}},
        {Qt::Key_PageUp, Qt::AltModifier, {116, kAlt, QString()}},
        {Qt::Key_Control, Qt::ControlModifier, {59, 0, QString()}},
        {Qt::Key_Meta, Qt::MetaModifier, {55, 0, QString()}},
    };
    for (const auto& entry : cases) {
        // The event is built without text, so the "K" expected for Key_K has to come from the key
        // value.
        const QKeyEvent event(QEvent::KeyPress, entry.key, entry.modifiers);
        EXPECT_EQ(ShortcutRecorderHost::recordedPress(event), entry.expected) << entry.key;
    }
}

// The recorder's ways in and out, through the window as the user meets them.
class ShortcutPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing the log comes last, so calls made while the window is built or shown don't
        // count towards a test's expected list.
        view = std::make_unique<SettingsView>(rig.services(), SettingsPane::Shortcuts);
        view->show();
        rig.calls.clear();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event goes straight to the window, whichever child has focus. With modifiers given,
        // QTest also sends presses of the modifier keys themselves before the main key, so the
        // recorder sees those first and must keep listening.
        QTest::keyClick(view.get(), static_cast<Qt::Key>(key), modifiers);
    }

    // Declared before the view so that it is destroyed after it; the view is built on the services
    // this rig hands out.
    test::SettingsRig rig;
    std::unique_ptr<SettingsView> view;
};

TEST_F(ShortcutPaneTest, RecorderPaths)
{
    // Copied before any step runs, for comparison once a cancelled recording has put the key back.
    const CaptureHotKey saved = rig.settingsStore.settings().captureHotKey;
    // The steps form one continuous session: each starts from the recording state, message,
    // refusal flag and registered key left by the one before, so they can't be reordered or run
    // alone. An empty message means none is shown, and an empty registered key means the shortcut
    // is suspended, as it is throughout recording.
    const struct {
        const char* name;
        std::function<void()> act;
        bool recording;
        QStringList calls;
        std::optional<QString> message;
        std::optional<CaptureHotKey> registered;
    } steps[] = {
        {"start",
         [&] { view->recordButton()->click(); },
         true,
         {"suspend"},
         "Press the new shortcut now.",
         std::nullopt},
        {"no modifier",
         [&] { press(Qt::Key_A); },
         true,
         {},
         "Use Ctrl, Alt, or Super plus one key.",
         std::nullopt},
        {"Shift only",
         [&] { press(Qt::Key_A, Qt::ShiftModifier); },
         true,
         {},
         "Use Ctrl, Alt, or Super plus one key.",
         std::nullopt},
        {"a modifier key held",
         [&] { press(Qt::Key_Control, Qt::ControlModifier); },
         true,
         {},
         "Use Ctrl, Alt, or Super plus one key.",
         std::nullopt},
        {"refused chord",
         [&] {
             // The refusal stays on until the accepted chord turns it off. A refused chord does
             // not end recording: the user can try again at once, and the old key stays suspended
             // rather than being restored.
             rig.refuseKeys = true;
             press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
         },
         true,
         {"update Ctrl + Shift + K"},
         "taken: Ctrl + Shift + K",
         std::nullopt},
        {"Escape with modifiers",
         [&] { press(Qt::Key_Escape, Qt::ControlModifier | Qt::AltModifier); },
         false,
         {"restore"},
         std::nullopt,
         saved},
        {"start again",
         [&] { view->recordButton()->click(); },
         true,
         {"suspend"},
         "Press the new shortcut now.",
         std::nullopt},
        {"accepted chord",
         [&] {
             // Must be switched off before the press, since the update is tried during it. Success
             // registers the new key directly, so the log shows an update and no restore.
             rig.refuseKeys = false;
             press(Qt::Key_F5, Qt::MetaModifier);
         },
         false,
         {"update Super + F5"},
         "Shortcut updated.",
         CaptureHotKey{96, kSuper, "F5", std::nullopt}},
        {"keys after recording are not recorded",
         [&] { press(Qt::Key_J, Qt::ControlModifier); },
         false,
         {},
         "Shortcut updated.",
         CaptureHotKey{96, kSuper, "F5", std::nullopt}},
        {"Listening pressed again",
         [&] {
             // The second click cancels. It restores the key and also clears the message,
             // including the "Shortcut updated." left from earlier.
             view->recordButton()->click();
             view->recordButton()->click();
         },
         false,
         {"suspend", "restore"},
         std::nullopt,
         CaptureHotKey{96, kSuper, "F5", std::nullopt}},
        {"pane switched while recording",
         [&] {
             view->recordButton()->click();
             view->setSelectedSection(SettingsPane::General);
         },
         false,
         {"suspend", "restore"},
         std::nullopt,
         CaptureHotKey{96, kSuper, "F5", std::nullopt}},
        {"window closed while recording",
         [&] {
             // The previous step left the General pane selected, so the recorder's pane has to be
             // chosen again first. The view is still queried after close(), so closing must not
             // delete it.
             view->setSelectedSection(SettingsPane::Shortcuts);
             view->recordButton()->click();
             view->close();
         },
         false,
         {"suspend", "restore"},
         std::nullopt,
         CaptureHotKey{96, kSuper, "F5", std::nullopt}},
    };
    for (const auto& step : steps) {
        // Each expected list covers one step only, and its order matters: "suspend" has to come
        // before "restore".
        rig.calls.clear();
        step.act();
        EXPECT_EQ(view->isRecordingCaptureHotKey(), step.recording) << step.name;
        // The window's own state and the key watcher must agree, or keys would still be caught
        // after recording had ended.
        EXPECT_EQ(view->recorder()->isWatchingKeys(), step.recording) << step.name;
        EXPECT_EQ(rig.calls, step.calls) << step.name;
        EXPECT_EQ(view->shortcutMessage(), step.message) << step.name;
        EXPECT_EQ(rig.registeredKey, step.registered) << step.name;
    }
    // The three cancelled recordings after the accepted chord must leave the saved key at Super +
    // F5.
    EXPECT_EQ(rig.settingsStore.settings().captureHotKey, (CaptureHotKey{96, kSuper, "F5", std::nullopt}));
}

TEST_F(ShortcutPaneTest, DefaultButtonAppliesTheLinuxDefaultAndAFailureKeepsTheSavedKey)
{
    // The button is disabled while the saved key already equals the default.
    EXPECT_FALSE(view->defaultShortcutButton()->isEnabled());
    // Writing to the store directly bypasses the update service, so the registered key is set by
    // hand to match. The view has to pick up the change from the store by itself.
    rig.settingsStore.updateCaptureHotKey(CaptureHotKey{40, kCtrl, "K", std::nullopt});
    rig.registeredKey = CaptureHotKey{40, kCtrl, "K", std::nullopt};
    // Fatal on failure, because click() on a disabled button does nothing and the checks below
    // would then mislead.
    ASSERT_TRUE(view->defaultShortcutButton()->isEnabled());
    EXPECT_EQ(view->captureChord()->accessibleName(), QStringLiteral("control plus K"));

    rig.refuseKeys = true;
    view->defaultShortcutButton()->click();
    // Applying the default goes straight to an update, with no suspend before it as there is in
    // recording.
    EXPECT_EQ(rig.calls, QStringList{"update Ctrl + Alt + Space"});
    EXPECT_EQ(rig.settingsStore.settings().captureHotKey, (CaptureHotKey{40, kCtrl, "K", std::nullopt}));
    EXPECT_EQ(view->shortcutMessage(), QStringLiteral("taken: Ctrl + Alt + Space"));
    EXPECT_EQ(view->shortcutFeedback()->color(), ui::systemOrange());
    // Nothing was suspended: the previous key stays registered.
    EXPECT_EQ(rig.registeredKey, (CaptureHotKey{40, kCtrl, "K", std::nullopt}));

    rig.refuseKeys = false;
    view->defaultShortcutButton()->click();
    // Once accepted, the default is saved, which disables the button again and refreshes the
    // displayed chord.
    EXPECT_EQ(rig.settingsStore.settings().captureHotKey, CaptureHotKey::defaultKey());
    EXPECT_EQ(view->shortcutMessage(), QStringLiteral("Shortcut updated."));
    EXPECT_FALSE(view->defaultShortcutButton()->isEnabled());
    EXPECT_EQ(view->captureChord()->accessibleName(), QStringLiteral("control plus alt plus space"));
}

TEST_F(ShortcutPaneTest, ARefusedChordWithoutAnErrorTextNamesTheChord)
{
    SettingsServices services = rig.services();
    // This updater refuses without supplying an error text, unlike the rig, whose refusals read
    // "taken: ...". The view then has to build its own message from the chord's title.
    services.updateCaptureHotKey = [](const CaptureHotKey&) { return false; };
    SettingsView silent(services, SettingsPane::Shortcuts);
    silent.applyCaptureHotKey(CaptureHotKey{49, kAlt, "Space", std::nullopt});
    EXPECT_EQ(silent.shortcutMessage(),
              QStringLiteral("Alt + Space is already used by another app or system shortcut."));
}

} // namespace
} // namespace vellomark
