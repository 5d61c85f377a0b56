/*
 * Runs the quiet-hours sheet from typed text to a save or a close. The fields report their text
 * into startTime_ and endTime_, and presets set both the strings and the fields, so save reads
 * just the two strings. A refusal from FriendQuietHoursRules::check becomes the hint and leaves
 * the sheet open; accepted times go to onSave_, followed by onClose_. Symbol, colour and text of
 * the hint are set in refresh, so code that changes validationMessage_ has to call it afterwards.
 */
#include "FriendReminders/UI/FriendQuietHoursEditorModal.h"

#include "FriendReminders/Core/FriendQuietHoursRules.h"
#include "FriendReminders/UI/FriendQuietPresetButton.h"
#include "FriendReminders/UI/FriendQuietTimeField.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/RootTheme.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalShell.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace vellomark {

namespace {

VellomarkModalShellFields sheetFields(const AppCopy& copy)
{
    return {copy.pick("Quiet Hours", "静音时段"),
            copy.pick("Friend reminders will not be delivered during this window.",
                      "这个时间段内不接收好友发送的定时提醒。"),
            QStringLiteral("moon.zzz"),
            std::nullopt,
            VellomarkModalHeaderBadgeStyle::accent,
            std::nullopt,
            std::nullopt,
            520,
            // As tall as its content: at a fixed height the footer covers the hint's last line
            // (and the longer validation message) in both languages.
            std::nullopt,
            {true},
            false,
            false,
            VellomarkModalShellLayout{20, 18, 30, 14, 5,  23,   14,    38, 32, 14,    0.035, 30,
                                      22, 20, 18, 24, 24, 0.22, 0.018, 5,  1,  0.036, 18,    7}};
}

} // namespace

// initialSettings_ is declared before the two times and therefore initialised first, which lets
// them read from it after `settings` has been moved away. A time that is not set starts at the
// default from FriendQuietHoursRules.
FriendQuietHoursEditorModal::FriendQuietHoursEditorModal(
    FriendReminderSettings settings, std::function<void(const FriendReminderSettings&)> onSave,
    std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), initialSettings_(std::move(settings)), onSave_(std::move(onSave)),
      onClose_(std::move(onClose)),
      startTime_(initialSettings_.quietStartLocalTime.value_or(FriendQuietHoursRules::kDefaultStart)),
      endTime_(initialSettings_.quietEndLocalTime.value_or(FriendQuietHoursRules::kDefaultEnd))
{
    // Qt then leaves the background unfilled, so the editor adds no colour of its own behind the
    // shell.
    setAttribute(Qt::WA_NoSystemBackground);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* times = new QHBoxLayout;
    times->setSpacing(12);
    startField_ = new FriendQuietTimeField([](const AppCopy& copy) { return copy.pick("Start", "开始"); },
                                           [this](const QString& text) { startTime_ = text; }, content);
    endField_ = new FriendQuietTimeField([](const AppCopy& copy) { return copy.pick("End", "结束"); },
                                         [this](const QString& text) { endTime_ = text; }, content);
    // Filled after both fields exist; a text change comes back through the callback and stores the
    // same value in startTime_ again.
    startField_->setText(startTime_);
    endField_->setText(endTime_);
    times->addWidget(startField_, 1);
    times->addWidget(endField_, 1);
    column->addLayout(times);

    auto* presets = new QHBoxLayout;
    presets->setSpacing(8);
    struct Preset {
        const char* english;
        const char* chinese;
        const char* start;
        const char* end;
    };
    // "Off" is no separate state: it sets start and end to the same time, 00:00, which is how
    // quiet hours are turned off.
    static constexpr Preset kPresets[] = {{"Night", "夜间", "22:00", "08:00"},
                                          {"Work focus", "专注时段", "09:00", "12:00"},
                                          {"Off", "不静音", "00:00", "00:00"}};
    for (const Preset& preset : kPresets) {
        // Both lambdas copy the Preset. Its pointers lead to string literals, so they stay valid
        // after the constructor has returned.
        auto* button = new FriendQuietPresetButton(
            [preset](const AppCopy& copy) { return copy.pick(preset.english, preset.chinese); },
            [this, preset] {
                applyPreset(QString::fromLatin1(preset.start), QString::fromLatin1(preset.end));
            },
            content);
        presets_ << button;
        presets->addWidget(button, 1);
    }
    column->addLayout(presets);

    hint_ = new QWidget(content);
    auto* hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(8);
    hintSymbol_ = new ui::SymbolView(QStringLiteral("info.circle"), 13, RootTheme::secondaryText(),
                                     ui::FontWeight::semibold, QSize(15, 15), hint_);
    hintRow->addWidget(hintSymbol_, 0, Qt::AlignTop);
    hintText_ =
        new ui::TextLabel(ui::systemFont(12, ui::FontWeight::semibold), RootTheme::secondaryText(), 0, hint_);
    hintRow->addWidget(hintText_, 1);
    column->addWidget(hint_);
    column->addStretch(1);

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(12);
    auto* cancel = new VellomarkModalButton(
        VellomarkModalButtonKind::ghost, [](const AppCopy& copy) { return copy.pick("Cancel", "取消"); },
        footer);
    auto* saveButton = new VellomarkModalButton(
        VellomarkModalButtonKind::primary,
        [](const AppCopy& copy) { return copy.pick("Save Quiet Hours", "保存静音时段"); }, footer);
    saveButton->setSymbol(QStringLiteral("checkmark"));
    cancel_ = cancel;
    save_ = saveButton;
    footerRow->addWidget(cancel);
    // The stretch between the buttons holds Cancel at the left edge and Save at the right.
    footerRow->addStretch(1);
    footerRow->addWidget(saveButton);

    ui::LanguageSource& language = ui::LanguageSource::shared();
    // The shell's own close callback and the Cancel button both lead to onClose_, and neither
    // passes anything to onSave_.
    shell_ = new VellomarkModalShell(
        sheetFields(language.copy()),
        [this] {
            if (onClose_) {
                onClose_();
            }
        },
        content, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (onClose_) {
            onClose_();
        }
    });
    connect(saveButton, &QAbstractButton::clicked, this,
            [this] { save(ui::LanguageSource::shared().copy()); });
    // The shell receives finished strings, not text providers as the buttons do, so its whole set
    // of fields is built again for a new language. This comes last because refresh uses the hint
    // widgets made above.
    ui::applyLanguage(this, [this](const AppCopy& copy) {
        shell_->setFields(sheetFields(copy));
        refresh();
    });
}

FriendQuietHoursEditorModal::~FriendQuietHoursEditorModal() = default;

void FriendQuietHoursEditorModal::applyPreset(const QString& start, const QString& end)
{
    startTime_ = start;
    endTime_ = end;
    startField_->setText(start);
    endField_->setText(end);
    // A preset withdraws an earlier validation message at once. Typing does not, since the field
    // callbacks store the text and nothing more.
    validationMessage_.reset();
    refresh();
}

void FriendQuietHoursEditorModal::save(const AppCopy& copy)
{
    const FriendQuietHoursRules::SaveResult result = FriendQuietHoursRules::check(startTime_, endTime_, copy);
    // Without times the input was refused: neither callback runs, and the typed text stays in the
    // fields to be corrected.
    if (!result.times) {
        validationMessage_ = result.validationMessage;
        refresh();
        return;
    }
    // Starts from the opening settings so that the other fields are filled in. The times come from
    // the check result and not from the raw field texts, which may have spaces around them.
    FriendReminderSettings settings = initialSettings_;
    settings.quietStartLocalTime = result.times->first;
    settings.quietEndLocalTime = result.times->second;
    // onSave_ is foreign code and may close the sheet and destroy this editor. The guard has to be
    // tested before onClose_, which is itself a member of the editor.
    const QPointer<FriendQuietHoursEditorModal> self(this);
    if (onSave_) {
        onSave_(settings);
    }
    if (self && onClose_) {
        onClose_();
    }
}

QString FriendQuietHoursEditorModal::hintText() const
{
    return hintText_->text();
}

void FriendQuietHoursEditorModal::refresh()
{
    const AppCopy copy = ui::LanguageSource::shared().copy();
    // The one optional decides colour, symbol and text together, so the warning look cannot appear
    // with the ordinary hint.
    const QColor color = validationMessage_ ? RootTheme::warning() : RootTheme::secondaryText();
    hintSymbol_->setSymbol(validationMessage_ ? QStringLiteral("exclamationmark.triangle")
                                              : QStringLiteral("info.circle"));
    hintSymbol_->setTint(color);
    hintText_->setColor(color);
    hintText_->setText(validationMessage_.value_or(copy.pick(
        "Use 24-hour time, for example 22:00 or 08:30. Set start and end equal to turn quiet hours off.",
        "请使用 24 小时时间，例如 22:00 或 08:30。开始和结束相同表示关闭静音时段。")));
}

} // namespace vellomark
