/*
 * Builds the pairing card once, then keeps it current through refresh(), which pulls the typed
 * code from the page and the preview and requests from the store. Clicks go the other way: they
 * start detached coroutines on the store, and what those change appears here at the next
 * refresh(). Only the confirm step comes back to the card itself, to unlock its button and empty
 * the code. Request rows are the one part that is rebuilt, and only when the shown set changes.
 */
#include "FriendReminders/UI/FriendRequestCard.h"

#include "Core/DetachedTask.h"
#include "Core/OutsideText.h"
#include "Core/TextMetrics.h"
#include "FriendReminders/Core/FriendRemindersPageRules.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendAvatar.h"
#include "FriendReminders/UI/FriendPageWidgets.h"
#include "FriendReminders/UI/FriendReminderButton.h"
#include "FriendReminders/UI/FriendReminderCardTitle.h"
#include "FriendReminders/UI/FriendReminderEmptyLine.h"
#include "FriendReminders/UI/FriendRequestRow.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TabOrder.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// Requests past this number get no row but are still counted: with five incoming, two rows show
// and the count reads 5.
constexpr int kShownRequests = 2;

// Starts `work` as a task of its own; nothing waits for it.
void startTask(QCoro::Task<void> (*work)(QPointer<FriendReminderStore>, FriendConnection),
               QPointer<FriendReminderStore> store, FriendConnection connection)
{
    // The work is a plain function without captures, and both arguments are moved into its
    // coroutine frame, so nothing in it depends on the row that was clicked.
    startDetached(work(std::move(store), std::move(connection)), "friend_request_task_failed");
}

// The request is taken by value because its row may be deleted while the store is still answering.
// A store that is already gone makes this do nothing.
QCoro::Task<void> accept(QPointer<FriendReminderStore> store, FriendConnection connection)
{
    if (store) {
        auto answer = store->acceptRequest(std::move(connection));
        co_await std::move(answer);
    }
}

// Like accept(), it uses neither store nor card after the await, so it needs no second check of
// the pointer there.
QCoro::Task<void> reject(QPointer<FriendReminderStore> store, FriendConnection connection)
{
    if (store) {
        auto answer = store->rejectRequest(std::move(connection));
        co_await std::move(answer);
    }
}

} // namespace

// Either function may be empty; each call of them is guarded. The widgets must all exist before
// refresh() first runs, because it uses them without null checks, so the signal and language
// hookups come last.
FriendRequestCard::FriendRequestCard(FriendReminderStore& store, std::function<QString()> inviteCodeInput,
                                     std::function<void(const QString&)> setInviteCodeInput, QWidget* parent)
    : QWidget(parent), store_(&store), inviteCodeInput_(std::move(inviteCodeInput)),
      setInviteCodeInput_(std::move(setInviteCodeInput))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new FriendReminderCardTitle(
        [](const AppCopy& copy) { return copy.pick("Add Contact", "添加联系人"); },
        QStringLiteral("info.circle"),
        [](const AppCopy& copy) {
            return copy.pick("Enter a friend's invite code to send them a pairing request.",
                             "输入好友的邀请码，向对方发送配对请求。");
        },
        this));

    // The icon and the text share one parent so that refresh() can show or hide the whole hint
    // with a single call.
    hint_ = new QWidget(this);
    auto* hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(6);
    hintRow->addWidget(new ui::SymbolView(QStringLiteral("person.text.rectangle"), 12, RootTheme::warning(),
                                          ui::FontWeight::semibold, QSize(14, 14), hint_),
                       0, Qt::AlignTop);
    auto* hintText =
        new ui::TextLabel(ui::systemFont(12, ui::FontWeight::semibold), RootTheme::warning(), 0, hint_);
    hintText->setText([](const AppCopy& copy) {
        return copy.pick("Set your nickname in My Invite Code before pairing.",
                         "配对前请先在\u201c我的邀请码\u201d中设置昵称。");
    });
    hintRow->addWidget(hintText, 1);
    column->addWidget(hint_);

    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(10);
    auto* fieldBox = new FriendFilledBox(QColor(Qt::white), RootTheme::panelStroke(), this);
    fieldBox->setFixedHeight(40);
    auto* fieldLayout = new QHBoxLayout(fieldBox);
    fieldLayout->setContentsMargins(12, 0, 12, 0);
    field_ = new QLineEdit(fieldBox);
    ui::setAccessibleText(field_, [](const AppCopy& copy) { return copy.pick("Invite code", "邀请码"); });
    // The surrounding box draws the fill and border, so the line edit drops its own frame and
    // background. The focus ring below is registered with that box as well as the field.
    field_->setFrame(false);
    field_->setFont(ui::systemFont(14, ui::FontWeight::semibold));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(RootTheme::primaryText().name()));
    fieldLayout->addWidget(field_);
    ui::registerFocusRing(field_, ui::RingShape::roundedRect(8), fieldBox);
    codeRow->addWidget(fieldBox, 1);
    check_ = new FriendReminderButton(
        FriendReminderButtonStyle::primary(),
        [](const AppCopy& copy) { return copy.pick("Check account", "核对账号"); }, this);
    check_->setMinimumWidth(82);
    codeRow->addWidget(check_);
    column->addLayout(codeRow);

    preview_ = new FriendFilledBox(ui::withOpacity(RootTheme::accent(), 0.06),
                                   ui::withOpacity(RootTheme::accent(), 0.2), this);
    preview_->setFixedHeight(48);
    auto* previewRow = new QHBoxLayout(preview_);
    previewRow->setContentsMargins(10, 0, 10, 0);
    previewRow->setSpacing(10);
    previewAvatar_ = new FriendAvatar(QString(), 34, preview_);
    previewRow->addWidget(previewAvatar_, 0, Qt::AlignVCenter);
    auto* previewText = new QVBoxLayout;
    previewText->setSpacing(2);
    auto* caption = new ui::TextLabel(ui::systemFont(11, ui::FontWeight::semibold),
                                      RootTheme::secondaryText(), 1, preview_);
    caption->setText(
        [](const AppCopy& copy) { return copy.pick("Confirm recipient account", "确认接收账号"); });
    previewName_ =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::primaryText(), 1, preview_);
    previewName_->setShowsFullTextToolTip(true);
    // An ignored width keeps a long name from widening the card: the label takes what the avatar
    // and buttons leave, and the tooltip carries the full text.
    previewName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    previewText->addWidget(caption);
    previewText->addWidget(previewName_);
    previewRow->addLayout(previewText, 1);
    previewRow->addSpacing(4);
    cancel_ = new FriendReminderButton(
        FriendReminderButtonStyle::mini(RootTheme::secondaryText()),
        [](const AppCopy& copy) { return copy.pick("Cancel", "取消"); }, preview_);
    confirm_ = new FriendReminderButton(
        FriendReminderButtonStyle::mini(RootTheme::accent()),
        [](const AppCopy& copy) { return copy.pick("Confirm", "确认发送"); }, preview_);
    previewRow->addWidget(cancel_, 0, Qt::AlignVCenter);
    previewRow->addWidget(confirm_, 0, Qt::AlignVCenter);
    column->addWidget(preview_);

    auto* receivedRow = new QHBoxLayout;
    receivedRow->setSpacing(6);
    auto* receivedTitle =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::primaryText(), 1, this);
    receivedTitle->setText([](const AppCopy& copy) { return copy.pick("Received requests", "收到的请求"); });
    receivedCount_ =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::primaryText(), 1, this);
    receivedRow->addWidget(receivedTitle);
    receivedRow->addWidget(receivedCount_);
    receivedRow->addStretch(1);
    column->addLayout(receivedRow);

    // The rows sit in a widget of their own so that rebuildRequests() can set a minimum height for
    // the list without touching the rest of the column.
    requestList_ = new QWidget(this);
    requestLayout_ = new QVBoxLayout(requestList_);
    requestLayout_->setContentsMargins(0, 0, 0, 0);
    requestLayout_->setSpacing(10);
    requestLayout_->setAlignment(Qt::AlignTop);
    column->addWidget(requestList_);
    column->addStretch(1);

    auto* sent = new FriendFilledBox(ui::whiteAt(0.74), RootTheme::softStroke(), this);
    sent->setFixedHeight(38);
    auto* sentRow = new QHBoxLayout(sent);
    sentRow->setContentsMargins(12, 0, 12, 0);
    sentRow->setSpacing(6);
    auto* sentTitle =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), RootTheme::primaryText(), 1, sent);
    sentTitle->setText([](const AppCopy& copy) { return copy.pick("Sent", "已发出"); });
    // The only part of this box that changes; refresh() fills it from the store's outgoing
    // requests.
    sentCount_ =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::primaryText(), 1, sent);
    auto* waiting = new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::accent(), 1, sent);
    waiting->setText(
        [](const AppCopy& copy) { return copy.pick("Waiting for confirmation", "等待对方确认"); });
    sentRow->addWidget(sentTitle, 0, Qt::AlignVCenter);
    sentRow->addWidget(sentCount_, 0, Qt::AlignVCenter);
    sentRow->addStretch(1);
    sentRow->addWidget(waiting, 0, Qt::AlignVCenter);
    sentRow->addWidget(new ui::SymbolView(QStringLiteral("chevron.right"), 12, RootTheme::accent(),
                                          ui::FontWeight::bold, QSize(12, 12), sent),
                       0, Qt::AlignVCenter);
    column->addWidget(sent);

    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A preview never outlives the code it was made for.
        if (setInviteCodeInput_) {
            // The page must have the new text before refresh() below, which copies the page's text
            // back into the field. If the page still held "A" after the user typed "AB", refresh()
            // would put "A" back.
            setInviteCodeInput_(text);
        }
        if (store_) {
            store_->clearPreviewedInvite();
        }
        refresh();
    });
    connect(check_, &QAbstractButton::clicked, this, [this] {
        if (!store_) {
            return;
        }
        // The lambda captures nothing and takes the store and code as parameters, which live in
        // the coroutine frame. Captures would belong to the lambda object, which is gone once this
        // click handler returns, while the coroutine may still be waiting.
        auto preview = [](QPointer<FriendReminderStore> store, QString code) -> QCoro::Task<void> {
            if (store) {
                auto asking = store->previewInvite(std::move(code));
                co_await std::move(asking);
            }
        };
        startDetached(preview(store_, field_->text()), "friend_invite_preview_task_failed");
    });
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (store_) {
            // Drops only the preview; the typed code stays in the field and can be checked again.
            store_->clearPreviewedInvite();
        }
    });
    connect(confirm_, &QAbstractButton::clicked, this, &FriendRequestCard::confirm);
    ui::applyLanguage(this, [this](const AppCopy& copy) {
        field_->setPlaceholderText(copy.pick("Enter invite code", "输入对方邀请码"));
        // Forgetting the shown IDs makes refresh() see a difference whenever there are requests,
        // so their rows are built anew. With none, the list still compares equal and the empty
        // line stays, its text being a function of the language.
        shownRequestIDs_.clear();
        refresh();
    });
}

void FriendRequestCard::confirm()
{
    // confirming_ is both the guard here and what refresh() reads to disable the button, so it has
    // to be set before the refresh() call that follows.
    if (!store_ || confirming_) {
        return;
    }
    // A second click while the request runs would send a second request.
    confirming_ = true;
    refresh();
    auto run = [](QPointer<FriendRequestCard> self, QPointer<FriendReminderStore> store,
                  QString code) -> QCoro::Task<void> {
        // The store needs no check here: it was tested on entry, and a QCoro task runs at once up
        // to its first suspension.
        auto sending = store->sendPairRequest(code);
        const bool sent = co_await std::move(sending);
        // The card can be destroyed while the request is under way, so its members may be touched
        // only after this test.
        if (!self) {
            co_return;
        }
        self->confirming_ = false;
        // Emptying the page's text is enough after a success: refresh() copies it into the field,
        // and the field's change handler then clears the preview. After a failure the code is
        // kept, so the user can try again without retyping it.
        if (sent && self->setInviteCodeInput_) {
            self->setInviteCodeInput_(QString());
        }
        self->refresh();
    };
    startDetached(run(this, store_, field_->text()), "friend_request_task_failed");
}

// Can be called at any time and as often as needed; once the store is gone it leaves the card as
// it was.
void FriendRequestCard::refresh()
{
    if (!store_) {
        return;
    }
    const QString code = inviteCodeInput_ ? inviteCodeInput_() : QString();
    // Setting the text fires textChanged, which calls refresh() again. With "K7" in the page and
    // an empty field, the nested call finds both equal and goes no deeper. The test also spares
    // the cursor, which setText() would move to the end on each keystroke.
    if (field_->text() != code) {
        field_->setText(code);
    }
    const bool hasNickname = FriendRemindersPageRules::hasNickname(store_->profile());
    hint_->setVisible(!hasNickname);
    // Blanks alone do not count as a code: three spaces trim to nothing and the button stays off.
    // It is also off while a check is running, so two previews can't overlap from here, and until
    // the user has a nickname.
    check_->setEnabled(!trimmedText(code).isEmpty() && !store_->isPreviewingInvite() && hasNickname);

    const std::optional<FriendInvitePreview>& preview = store_->previewedInvite();
    preview_->setVisible(preview.has_value());
    if (preview) {
        previewAvatar_->setName(preview->displayName);
        // The name was chosen by someone else, so it goes through the outside-text and single-line
        // helpers before it is shown.
        previewName_->setText(ui::singleLineText(isolatedText(preview->displayName)));
    }
    confirm_->setEnabled(!confirming_);

    const QList<FriendConnection> incoming = store_->incomingRequests();
    receivedCount_->setText(QString::number(incoming.size()));
    sentCount_->setText(QString::number(store_->outgoingRequests().size()));
    QStringList ids;
    for (qsizetype i = 0; i < std::min<qsizetype>(incoming.size(), kShownRequests); ++i) {
        ids << incoming[i].connectionID;
    }
    // Refreshing happens on each keystroke, and rebuilding each time would take the keyboard focus
    // from a row's button. Going from requests a, b to a, b, c changes only the count; once a is
    // gone the IDs become b, c and the rows are rebuilt. shownEmpty_ catches the first run without
    // requests, where the ID lists are both empty.
    if (ids != shownRequestIDs_ || shownEmpty_ != incoming.isEmpty() || requestLayout_->isEmpty()) {
        shownRequestIDs_ = ids;
        shownEmpty_ = incoming.isEmpty();
        rebuildRequests();
    }
}

void FriendRequestCard::rebuildRequests()
{
    // The old items must leave first, or new rows would be added below them or below the empty
    // line. The store is used unchecked from here on because refresh(), the only caller, has
    // tested it.
    removeLayoutItemsLater(requestLayout_);
    const QList<FriendConnection> incoming = store_->incomingRequests();
    if (incoming.isEmpty()) {
        // At least 42 points: the empty line asks for more, in each language as much as its
        // own line needs (a Chinese line is taller), so the list follows the line.
        requestList_->setMinimumHeight(0);
        requestLayout_->addWidget(new FriendReminderEmptyLine(
            [](const AppCopy& copy) { return copy.pick("No pending requests", "暂无待处理请求"); },
            requestList_));
        return;
    }
    // 86 equals 38 + 10 + 38, twice the size given to a row's avatar plus the layout's spacing, so
    // the list keeps the same minimum for one request as for two.
    requestList_->setMinimumHeight(86);
    for (qsizetype i = 0; i < std::min<qsizetype>(incoming.size(), kShownRequests); ++i) {
        const FriendConnection request = incoming[i];
        // The row's handlers hold their own copies of the store pointer and the request rather
        // than the card or the local list, which ends with this call.
        const QPointer<FriendReminderStore> store = store_;
        requestLayout_->addWidget(new FriendRequestRow(
            request, [store, request] { startTask(&accept, store, request); },
            [store, request] { startTask(&reject, store, request); }, requestList_));
    }
    // Rows built again come last in the window's Tab order: back after the check button.
    ui::placeInTabOrder(check_, requestRows());
}

QList<QWidget*> FriendRequestCard::requestRows() const
{
    QList<QWidget*> rows;
    for (int i = 0; i < requestLayout_->count(); ++i) {
        // The cast skips the empty line, which shares this layout, so the result is empty when no
        // request is shown. Layout order gives the rows from top to bottom, as the Tab order needs
        // them.
        if (auto* row = qobject_cast<FriendRequestRow*>(requestLayout_->itemAt(i)->widget())) {
            rows << row;
        }
    }
    return rows;
}

QString FriendRequestCard::receivedCountText() const
{
    // The text as last drawn, not a fresh count from the store.
    return receivedCount_->text();
}

QString FriendRequestCard::sentCountText() const
{
    return sentCount_->text();
}

} // namespace vellomark
