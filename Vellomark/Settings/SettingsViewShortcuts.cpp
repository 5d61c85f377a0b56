// The shortcut pane of the settings window: the capture hot key, its recorder and the two
// fixed menu shortcuts.
#include "Core/ShortcutKeyToken.h"
#include "Settings/SettingsButtonStyles.h"
#include "Settings/SettingsPaneTitle.h"
#include "Settings/SettingsRow.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsTheme.h"
#include "Settings/SettingsView.h"
#include "Settings/ShortcutKeyChordView.h"
#include "Settings/ShortcutRecorderHost.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/FocusRing.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// The chord of one of the application's own menu shortcuts.
QList<ShortcutKeyToken> menuShortcutTokens(quint32 modifiers, const char* key)
{
    // A CaptureHotKey is built here just to pass through shortcutTokens(), so the fixed chords are
    // drawn from the same kind of tokens as the capture chord. The key is read as Latin-1.
    return shortcutTokens(CaptureHotKey{0, modifiers, QString::fromLatin1(key), std::nullopt});
}

// Each text array holds English at index 0 and Chinese at index 1.
QWidget* fixedShortcutRow(const char* title[2], const char* subtitle[2], QList<ShortcutKeyToken> tokens)
{
    // The single pointers are copied out because the array parameters are themselves pointers. The
    // lambdas then depend on the strings alone, not on the arrays that listed them.
    const char* titleEnglish = title[0];
    const char* titleChinese = title[1];
    const char* subtitleEnglish = subtitle[0];
    const char* subtitleChinese = subtitle[1];
    return new SettingsRow(
        [titleEnglish, titleChinese](const AppCopy& copy) { return copy.pick(titleEnglish, titleChinese); },
        [subtitleEnglish, subtitleChinese](const AppCopy& copy) {
            return copy.pick(subtitleEnglish, subtitleChinese);
        },
        new ShortcutKeyChordView(std::move(tokens), ShortcutKeyChordStyle::Settings));
}

// Gives `button` the recorder's message as its description; a screen reader speaks a new
// description of the control that has the focus.
void describeForScreenReader(QWidget* button, const QString& message)
{
    // The updater calls this for both buttons each time it runs; without this check an unchanged
    // message would be announced again.
    if (button->accessibleDescription() == message) {
        return;
    }
    // The description is set before the event goes out, so a screen reader that asks for it in
    // response gets the new text.
    button->setAccessibleDescription(message);
    QAccessibleEvent event(button, QAccessible::DescriptionChanged);
    ui::sendAccessibleEvent(&event);
}

} // namespace

// Builds the widgets once and leaves what changes to the updater at the end. The editing methods
// below only change isRecordingCaptureHotKey_ and shortcutMessage_ or call a service, then
// refresh. beginCaptureHotKeyEditing() uses recordButton_ unchecked, so the pane must exist before
// it is called.
QWidget* SettingsView::shortcutsPane()
{
    auto* pane = new QWidget;
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(28);
    paneLayout->addWidget(
        new SettingsPaneTitle([](const AppCopy& copy) { return copy.pick("Shortcut", "快捷键"); }));

    auto* accessory = new QWidget;
    auto* accessoryLayout = new QVBoxLayout(accessory);
    accessoryLayout->setContentsMargins(0, 0, 0, 0);
    accessoryLayout->setSpacing(8);
    captureChord_ =
        new ShortcutKeyChordView(shortcutTokens(settings().captureHotKey), ShortcutKeyChordStyle::Settings);
    accessoryLayout->addWidget(captureChord_, 0, Qt::AlignRight);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The text depends on the recording flag as well as the language, so the provider reads the
    // flag when it is called rather than when the button is made.
    recordButton_ = new VellomarkModalButton(SettingsButtonStyles::bordered(), [this](const AppCopy& copy) {
        return isRecordingCaptureHotKey_ ? copy.pick("Listening", "等待按键") : copy.pick("Change", "修改");
    });
    recordButton_->setSymbol(QStringLiteral("keyboard.badge.ellipsis"));
    connect(recordButton_, &QAbstractButton::clicked, this, [this] { toggleCaptureHotKeyRecording(); });
    defaultShortcutButton_ = new VellomarkModalButton(
        SettingsButtonStyles::bordered(), [](const AppCopy& copy) { return copy.pick("Default", "默认"); });
    connect(defaultShortcutButton_, &QAbstractButton::clicked, this, [this] { applyDefaultCaptureHotKey(); });
    buttons->addWidget(recordButton_);
    buttons->addWidget(defaultShortcutButton_);
    accessoryLayout->addLayout(buttons);
    recorder_ = new ShortcutRecorderHost;
    // The callbacks are matched by position: an accepted hot key, an invalid one, then a cancel.
    recorder_->setCallbacks({[this](const CaptureHotKey& hotKey) { applyCaptureHotKey(hotKey); },
                             [this] { invalidCaptureHotKey(); }, [this] { cancelCaptureHotKeyEditing(); }});
    connect(recorder_, &ShortcutRecorderHost::disappeared, this,
            [this] { captureHotKeyRecorderDisappeared(); });
    accessoryLayout->addWidget(recorder_, 0, Qt::AlignRight);

    auto* rows = new SettingsRows;
    rows->addRow(new SettingsRow([](const AppCopy& copy) { return copy.pick("Frame Capture", "框选捕获"); },
                                 [](const AppCopy& copy) {
                                     return copy.pick("Trigger screen frame selection mode.",
                                                      "触发屏幕框选模式。");
                                 },
                                 accessory));
    shortcutFeedback_ =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), SettingsTheme::secondaryText(), 0);
    // The label sits in a wrapper so that hiding the wrapper also removes the 12 pixel bottom
    // margin; hiding the label alone would leave a gap.
    auto* feedback = new QWidget;
    auto* feedbackLayout = new QVBoxLayout(feedback);
    feedbackLayout->setContentsMargins(0, 0, 0, 12);
    feedbackLayout->addWidget(shortcutFeedback_);
    rows->addAttachment(feedback);

    static const char* kTodayTitle[2] = {"Open Today List", "打开今日列表"};
    static const char* kTodaySubtitle[2] = {"Expand or focus the Today task panel.",
                                            "展开或聚焦今日任务面板。"};
    static const char* kMuteTitle[2] = {"Mute Flight Reminders", "静音飞行提醒"};
    static const char* kMuteSubtitle[2] = {"Temporarily close all flight reminders.",
                                           "临时关闭所有飞行提醒。"};
    // These two rows are for display only: they have no button and no recorder, so their chords
    // stay as given here.
    rows->addRow(
        fixedShortcutRow(kTodayTitle, kTodaySubtitle, menuShortcutTokens(HotKeyModifier::kControl, "T")));
    rows->addRow(
        fixedShortcutRow(kMuteTitle, kMuteSubtitle,
                         menuShortcutTokens(HotKeyModifier::kControl | HotKeyModifier::kOption, "M")));
    paneLayout->addWidget(rows);

    addUpdater([this, feedback] {
        // The chord is drawn from the saved settings, so after a failed change it still shows the
        // key that is stored.
        const CaptureHotKey& saved = settings().captureHotKey;
        captureChord_->setTokens(shortcutTokens(saved));
        const AppCopy copy = this->copy();
        recordButton_->setText(isRecordingCaptureHotKey_ ? copy.pick("Listening", "等待按键")
                                                         : copy.pick("Change", "修改"));
        // The buttons say what they change; the recorder's message is their description, so a
        // screen reader hears it on the button that has the focus.
        recordButton_->setAccessibleName(
            isRecordingCaptureHotKey_
                ? copy.pick("Listening for the new capture shortcut", "正在等待新的框选捕获快捷键")
                : copy.pick("Change capture shortcut", "修改框选捕获快捷键"));
        defaultShortcutButton_->setAccessibleName(
            copy.pick("Restore default capture shortcut", "恢复默认框选捕获快捷键"));
        const QString message = shortcutMessage_.value_or(QString());
        describeForScreenReader(recordButton_, message);
        describeForScreenReader(defaultShortcutButton_, message);
        // "Listening" and "Change" differ in width, so the layout has to ask for the button's size
        // again.
        recordButton_->updateGeometry();
        // When the saved key already equals the default there is nothing to restore, and the
        // button is disabled below.
        const bool canRestoreDefault = saved != CaptureHotKey::defaultKey();
        if (!canRestoreDefault && defaultShortcutButton_->hasFocus()) {
            // The default was just restored from this button: the focus stays in the row, on
            // the button that changes the shortcut, instead of jumping away.
            recordButton_->setFocus(Qt::OtherFocusReason);
            ui::markKeyboardFocusChange(recordButton_);
        }
        // Must come after the focus check: Qt takes the focus away from a widget that is disabled,
        // so hasFocus() would already be false.
        defaultShortcutButton_->setEnabled(canRestoreDefault);
        // This is where the recorder starts and stops: the methods below set the flag, and the
        // refresh carries it over.
        recorder_->setRecording(isRecordingCaptureHotKey_);
        feedback->setVisible(shortcutMessage_.has_value());
        if (shortcutMessage_) {
            shortcutFeedback_->setText(*shortcutMessage_);
            // The colour depends on the error the service reports now, not on the message. A hint
            // about an invalid key therefore stays in the secondary colour while there is no
            // registration error. The service function itself may be unset, hence the first test.
            const bool failed =
                services_.hotKeyRegistrationError && services_.hotKeyRegistrationError().has_value();
            shortcutFeedback_->setColor(failed ? ui::systemOrange() : SettingsTheme::secondaryText());
        }
    });
    return pane;
}

// The one button both starts and stops: a click while listening drops the message and restores the
// hot key, ending as a cancel does.
void SettingsView::toggleCaptureHotKeyRecording()
{
    if (isRecordingCaptureHotKey_) {
        isRecordingCaptureHotKey_ = false;
        shortcutMessage_.reset();
        services_.restoreCaptureHotKeyAfterEditing();
        refresh();
        return;
    }
    beginCaptureHotKeyEditing();
}

void SettingsView::beginCaptureHotKeyEditing()
{
    // Has its counterpart in restoreCaptureHotKeyAfterEditing(), which both the toggle and the
    // cancel path call.
    services_.suspendCaptureHotKeyForEditing();
    isRecordingCaptureHotKey_ = true;
    shortcutMessage_ = copy().pick("Press the new shortcut now.", "现在按下新的快捷键。");
    // While listening the focus is on the button that started it (it reads "Listening"), in
    // the window's Tab order: the keys go to the recorder whatever has the focus.
    if (!recordButton_->hasFocus() && recordButton_->isVisible()) {
        // Read before setFocus(), since afterwards the focus widget would be the record button.
        // The focus ring is carried over only if the previous widget showed one, so a mouse user
        // does not suddenly see it.
        const bool byKeyboard = ui::showsFocusRing(QApplication::focusWidget());
        recordButton_->setFocus(Qt::OtherFocusReason);
        if (byKeyboard) {
            ui::markKeyboardFocusChange(recordButton_);
        }
    }
    refresh();
}

// Takes keys from the recorder and from the default button. On failure the recording flag is left
// as it was: a running recording keeps listening for another try, and a failed default outside
// recording does not start one.
void SettingsView::applyCaptureHotKey(const CaptureHotKey& hotKey)
{
    const AppCopy copy = this->copy();
    if (services_.updateCaptureHotKey(hotKey)) {
        isRecordingCaptureHotKey_ = false;
        shortcutMessage_ = copy.pick("Shortcut updated.", "快捷键已更新。");
    } else {
        // The service's own error text wins; if there is none, the message says that the shortcut
        // is in use and names the key that was tried.
        const std::optional<QString> error =
            services_.hotKeyRegistrationError ? services_.hotKeyRegistrationError() : std::nullopt;
        shortcutMessage_ =
            error ? *error : copy.shortcutAlreadyInUse(readableShortcutTitle(hotKey.normalizedToPreset()));
    }
    refresh();
}

// Goes through applyCaptureHotKey(), so the default can fail with the same messages as a recorded
// key.
void SettingsView::applyDefaultCaptureHotKey()
{
    applyCaptureHotKey(CaptureHotKey::defaultKey());
}

// Leaves the recording flag alone, so the recorder goes on listening while the hint is shown.
void SettingsView::invalidCaptureHotKey()
{
    shortcutMessage_ =
        copy().pick("Use Ctrl, Alt, or Super plus one key.", "请使用 Ctrl、Alt 或 Super 加一个按键。");
    refresh();
}

void SettingsView::cancelCaptureHotKeyEditing()
{
    // Cleared first, so that if the recorder reports its disappearance during or after these
    // calls, captureHotKeyRecorderDisappeared() finds nothing left to cancel and the hot key is
    // not restored twice.
    isRecordingCaptureHotKey_ = false;
    shortcutMessage_.reset();
    services_.restoreCaptureHotKeyAfterEditing();
    refresh();
}

void SettingsView::captureHotKeyRecorderDisappeared()
{
    // A recorder that goes away after recording has ended needs no cleanup; cancelling then would
    // also wipe a message such as "Shortcut updated."
    if (isRecordingCaptureHotKey_) {
        cancelCaptureHotKeyEditing();
    }
}

} // namespace vellomark
