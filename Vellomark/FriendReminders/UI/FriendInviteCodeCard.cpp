/*
 * Builds the invite code card once in the constructor; from then on the widgets are rewritten, not
 * rebuilt. setInputs() stores the profile, loading flag and save state, and refresh() derives
 * texts, colours and enabled states from them and from the nickname field. Typing goes through
 * nicknameChanged(), which limits the length, reports an edit and refreshes. Clicks leave through
 * the callbacks, and their results show once the owner calls setInputs() again.
 */
#include "FriendReminders/UI/FriendInviteCodeCard.h"

#include "Core/DetachedTask.h"
#include "Core/TextMetrics.h"
#include "FriendReminders/UI/FriendReminderButton.h"
#include "FriendReminders/UI/FriendReminderCardTitle.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr qreal kCodeSize = 40;
// At this scale the code is drawn at 40 × 0.65 = 26.
constexpr qreal kCodeMinimumScale = 0.65;

// The 7 × 7 dot of the code's state.
class StatusDot final : public QWidget {
public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(7, 7); }
    // Setting it repaints nothing; the setter must call update() afterwards, as refresh() does.
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The default pen would draw a dark outline around the dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(rect()));
    }
};

// HexArgb writes the alpha into the colour names; plain name() would drop it and turn the
// translucent outlines solid. Each arg() fills the lowest marker left, so the order must stay text
// colour, width, outline.
QString fieldStyle(const QColor& outline, qreal width)
{
    return QStringLiteral(
               "QLineEdit { background: white; color: %1; border: %2px solid %3; border-radius: 5px;"
               " padding: 3px 6px; font-size: 13px; }")
        .arg(RootTheme::primaryText().name(QColor::HexArgb))
        .arg(width)
        .arg(outline.name(QColor::HexArgb));
}

} // namespace

// The widgets must all exist before the connections and the language hook at the end, since
// refresh() uses them without null checks.
FriendInviteCodeCard::FriendInviteCodeCard(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(new FriendReminderCardTitle(
        [](const AppCopy& copy) { return copy.pick("My Invite Code", "我的邀请码"); },
        QStringLiteral("info.circle"),
        [](const AppCopy& copy) {
            return copy.pick("Friends add you with this code and see you by your nickname.",
                             "好友通过这个邀请码添加你，并看到你的昵称。");
        },
        this));

    auto* codeBlock = new QVBoxLayout;
    codeBlock->setSpacing(8);
    code_ = new ui::TextLabel(ui::systemFont(kCodeSize, ui::FontWeight::heavy, ui::FontDesign::rounded),
                              RootTheme::accent(), 1, this);
    code_->setAlignment(Qt::AlignHCenter);
    code_->setMinimumHeight(64);
    // Ignored keeps the code's natural width out of the layout, so a long code is shrunk by
    // fitCode() and does not push the card wider.
    code_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    codeBlock->addWidget(code_);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(7);
    statusRow->addStretch(1);
    statusDot_ = new StatusDot(this);
    statusRow->addWidget(statusDot_, 0, Qt::AlignVCenter);
    status_ =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), RootTheme::secondaryText(), 1, this);
    statusRow->addWidget(status_, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    codeBlock->addLayout(statusRow);
    column->addLayout(codeBlock);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    copy_ = new FriendReminderButton(
        FriendReminderButtonStyle::secondary(),
        [](const AppCopy& copy) { return copy.pick("Copy code", "复制邀请码"); }, this);
    copy_->setSymbol(QStringLiteral("doc.on.doc"));
    reset_ = new FriendReminderButton(
        FriendReminderButtonStyle::secondary(),
        [](const AppCopy& copy) { return copy.pick("Reset code", "重置邀请码"); }, this);
    reset_->setSymbol(QStringLiteral("arrow.clockwise"));
    actions->addWidget(copy_);
    actions->addWidget(reset_);
    actions->addStretch(1);
    column->addLayout(actions);

    auto* nicknameRow = new QHBoxLayout;
    nicknameRow->setSpacing(8);
    nickname_ = new QLineEdit(this);
    ui::setAccessibleText(nickname_, [](const AppCopy& copy) { return copy.pick("Nickname", "昵称"); });
    nickname_->setFixedHeight(30);
    ui::registerFocusRing(nickname_, ui::RingShape::roundedRect(5));
    nickname_->setFont(ui::systemFont(13));
    nicknameRow->addWidget(nickname_, 1);
    // Starts without a text; refresh() gives it text, symbol and colour to match the save state.
    save_ = new FriendReminderButton(FriendReminderButtonStyle::mini(RootTheme::accent()), {}, this);
    nicknameRow->addWidget(save_);
    column->addLayout(nicknameRow);
    column->addStretch(1);

    connect(copy_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onCopy) {
            callbacks_.onCopy();
        }
    });
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onReset) {
            callbacks_.onReset();
        }
    });
    // textChanged also fires for setText(), so a nickname filled in by setInputs() meets the same
    // length limit as a typed one.
    connect(nickname_, &QLineEdit::textChanged, this, &FriendInviteCodeCard::nicknameChanged);
    connect(save_, &QAbstractButton::clicked, this, [this] {
        if (!callbacks_.onSaveNickname) {
            return;
        }
        // The card learns the outcome from the save state and profile handed back in.
        auto save = [](std::function<QCoro::Task<bool>(QString)> onSave, QString text) -> QCoro::Task<void> {
            auto saving = onSave(std::move(text));
            co_await std::move(saving);
        };
        // The callback and text travel as coroutine parameters, which live in the coroutine's own
        // frame. Captures would die with the lambda at the end of this click, while the save may
        // still be running.
        startDetached(save(callbacks_.onSaveNickname, nickname_->text()), "friend_nickname_save_task_failed");
    });
    ui::applyLanguage(this, [this](const AppCopy&) { refresh(); });
}

// The field is overwritten on the first call and when the profile's nickname differs from the one
// handed in before. With "Fox" stored and "Foxy" being typed, another call with "Fox" keeps
// "Foxy", while a call with "Owl" replaces it. A missing profile and a profile without a nickname
// count as the same.
void FriendInviteCodeCard::setInputs(const std::optional<FriendReminderProfile>& profile, bool isLoading,
                                     FriendNicknameSaveState nicknameSaveState)
{
    // Must be read before profile_ is replaced, or the old and new nicknames would always be
    // equal.
    const std::optional<QString> oldNickname = profile_ ? profile_->nickname : std::nullopt;
    const std::optional<QString> newNickname = profile ? profile->nickname : std::nullopt;
    profile_ = profile;
    isLoading_ = isLoading;
    saveState_ = nicknameSaveState;
    if (!fieldFilled_ || oldNickname != newNickname) {
        fieldFilled_ = true;
        const QString text = newNickname.value_or(QString());
        // setText() moves the cursor and clears the undo history even when the text is equal, for
        // instance when a nickname just saved comes back.
        if (nickname_->text() != text) {
            // profile_ already holds the new nickname here, so nicknameChanged() finds a fill
            // within the length limit equal to savedNickname() and does not report it as an edit.
            nickname_->setText(text);
        }
    }
    // Needed even after a fill, since an unchanged text emits no signal and the loading flag or
    // save state may still have changed.
    refresh();
}

// Returns an empty string for no profile, no nickname and a blank nickname alike.
QString FriendInviteCodeCard::savedNickname() const
{
    return profile_ && profile_->nickname ? trimmedText(*profile_->nickname) : QString();
}

void FriendInviteCodeCard::nicknameChanged(const QString& text)
{
    const QString cut = graphemePrefix(text, FriendReminderStore::kMaxNicknameLength);
    if (cut != text) {
        nickname_->setText(cut); // runs this rule once more with the cut text
        // The nested run has already reported the edit and refreshed; going on would do both
        // twice.
        return;
    }
    // Extra spaces around the saved nickname, or typing it back exactly, do not count as an edit.
    if (trimmedText(text) != savedNickname() && callbacks_.onNicknameEdited) {
        callbacks_.onNicknameEdited();
    }
    refresh();
}

QString FriendInviteCodeCard::codeText() const
{
    return code_->text();
}

QString FriendInviteCodeCard::statusText() const
{
    return status_->text();
}

// Runs on each text change, so it must not set the nickname field's text itself: that would lead
// back here through nicknameChanged().
void FriendInviteCodeCard::refresh()
{
    const AppCopy copy = ui::LanguageSource::shared().copy();
    const QString code = profile_ ? trimmedText(profile_->inviteCode) : QString();
    const bool hasCode = !code.isEmpty();
    code_->setText(hasCode ? code : QStringLiteral("VK-----"));
    code_->setColor(hasCode ? RootTheme::accent() : ui::withOpacity(RootTheme::accent(), 0.38));
    // Must follow setText(), because it measures the label's current text.
    fitCode();
    // The member is a plain QWidget because StatusDot is local to this file; the constructor
    // stores a StatusDot there, so the cast holds.
    static_cast<StatusDot*>(statusDot_)->color = hasCode ? RootTheme::success() : RootTheme::warning();
    statusDot_->update();
    // Loading decides the text but not the dot: a reload with a known code reads "Syncing" beside
    // a dot in the success colour.
    if (isLoading_) {
        status_->setText(copy.pick("Syncing", "同步中"));
    } else {
        status_->setText(hasCode ? copy.pick("Active", "有效中") : copy.pick("Not synced", "未同步"));
    }
    copy_->setEnabled(hasCode);
    // A known code can still be copied during loading, but not reset.
    reset_->setEnabled(hasCode && !isLoading_);

    const bool saving = saveState_ == FriendNicknameSaveState::Saving;
    nickname_->setPlaceholderText(copy.pick("Nickname shown to friends", "好友看到的昵称"));
    nickname_->setEnabled(!saving);
    QColor accent = RootTheme::accent();
    QString style = fieldStyle(ui::blackAt(0.2), 1);
    if (saveState_ == FriendNicknameSaveState::Saved) {
        style = fieldStyle(ui::withOpacity(RootTheme::success(), 0.72), 1.5);
        accent = RootTheme::success();
    } else if (saveState_ == FriendNicknameSaveState::Failed) {
        style = fieldStyle(ui::withOpacity(RootTheme::warning(), 0.72), 1.5);
        accent = RootTheme::warning();
    }
    // Setting a style sheet restyles the widget even if it is the same string, and this method
    // runs while the user types.
    if (nickname_->styleSheet() != style) {
        nickname_->setStyleSheet(style);
    }
    save_->setStyle(FriendReminderButtonStyle::mini(accent));
    save_->setShowsSpinner(saving);
    // Each case sets both symbol and text, so nothing stays behind from the state before.
    switch (saveState_) {
    case FriendNicknameSaveState::Idle:
        save_->setSymbol({});
        save_->setTextProvider([](const AppCopy& c) { return c.pick("Save", "保存"); });
        break;
    case FriendNicknameSaveState::Saving:
        save_->setSymbol({});
        save_->setTextProvider([](const AppCopy& c) { return c.pick("Saving\u2026", "保存中\u2026"); });
        break;
    case FriendNicknameSaveState::Saved:
        save_->setSymbol(QStringLiteral("checkmark"));
        save_->setTextProvider([](const AppCopy& c) { return c.pick("Saved", "已保存"); });
        break;
    case FriendNicknameSaveState::Failed:
        save_->setSymbol(QStringLiteral("exclamationmark.circle"));
        save_->setTextProvider([](const AppCopy& c) { return c.pick("Retry", "重试"); });
        break;
    }
    const QString field = trimmedText(nickname_->text());
    // With "Fox" saved, "Fox " and a blank field leave the button disabled and "Foxy" enables it.
    // After a failed save the field still differs from the profile, so Retry can be clicked.
    save_->setEnabled(!saving && !field.isEmpty() && field != savedNickname());
}

void FriendInviteCodeCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitCode();
}

// Depends on the label's text and width, so it runs after either may have changed: from refresh()
// and from resizeEvent().
void FriendInviteCodeCard::fitCode()
{
    // The code shrinks to fit its line, down to 0.65 of its size; beyond that it is cut.
    const qreal available = code_->width();
    if (available <= 0) {
        return;
    }
    const auto font = [](qreal size) {
        return ui::systemFont(size, ui::FontWeight::heavy, ui::FontDesign::rounded);
    };
    // Measured at full size, not at the current font, so a shrunken code grows back when the card
    // widens. A natural width of 250 in 200 gives scale 0.8 and size 32; in 130 it gives 0.52,
    // which is raised to 0.65.
    const qreal natural = QFontMetricsF(font(kCodeSize)).horizontalAdvance(code_->text());
    const qreal scale = natural <= available ? 1.0 : std::max(kCodeMinimumScale, available / natural);
    code_->setFont(font(kCodeSize * scale));
}

} // namespace vellomark
