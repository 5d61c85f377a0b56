/*
 * Builds the friend page and holds the state its parts share: the typed invite code, selected
 * contacts, message, send time, list filters and which full list is open. Edits in the cards
 * arrive through callbacks at the setters, which compare, store and refresh; refresh() then pushes
 * page state and store data back into the cards. Store signals lead to the same refresh(). The
 * full lists use the page's filters and selection through bindings, so they agree with the panels.
 * Showing the page starts the refresh loop and hiding it stops the loop.
 */
#include "FriendReminders/UI/FriendRemindersContent.h"

#include "Core/DetachedTask.h"
#include "FriendReminders/Core/FriendReminderDisplayError.h"
#include "FriendReminders/Core/FriendReminderRecipientPolicy.h"
#include "FriendReminders/Core/FriendRemindersPageRules.h"
#include "FriendReminders/Core/FriendRemindersRefreshLoop.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendContactsPanel.h"
#include "FriendReminders/UI/FriendInviteCodeCard.h"
#include "FriendReminders/UI/FriendPageWidgets.h"
#include "FriendReminders/UI/FriendPermissionCard.h"
#include "FriendReminders/UI/FriendReminderCard.h"
#include "FriendReminders/UI/FriendReminderComposerPanel.h"
#include "FriendReminders/UI/FriendReminderContactsModal.h"
#include "FriendReminders/UI/FriendReminderHelpButton.h"
#include "FriendReminders/UI/FriendReminderInlineMessage.h"
#include "FriendReminders/UI/FriendReminderPageHeader.h"
#include "FriendReminders/UI/FriendReminderRecordsModal.h"
#include "FriendReminders/UI/FriendReminderRecordsPanel.h"
#include "FriendReminders/UI/FriendReminderTaskEditorSheet.h"
#include "FriendReminders/UI/FriendReminderTopPill.h"
#include "FriendReminders/UI/FriendRequestCard.h"
#include "UI/LanguageSource.h"
#include "UI/RootTheme.h"
#include "UI/ScrollBars.h"
#include "UI/SheetPresenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <cmath>

namespace vellomark {

namespace {

// Places `content` inside a FriendReminderCard; the card takes the width its row gives it.
FriendReminderCard* inCard(QWidget* content, QWidget* parent)
{
    // The card comes back with a parent but in no layout, so the caller still has to add it to a
    // row or slot.
    auto* card = new FriendReminderCard(parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

// A horizontal band with a column of at most kContentWidth at its leading edge.
QWidget* leadingColumn(QLayout* column, const QMargins& margins, QWidget* parent)
{
    auto* band = new QWidget(parent);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(margins);
    row->setSpacing(0);
    // The holder takes the width up to its maximum, and what is left over goes to the stretch
    // after it. setLayout() gives the holder ownership of `column` and reparents the widgets
    // already placed in it, which is why callers can fill the column before it has a widget.
    auto* holder = new QWidget(band);
    holder->setMaximumWidth(FriendRemindersContent::kContentWidth);
    holder->setLayout(column);
    row->addWidget(holder, 1, Qt::AlignTop);
    row->addStretch(0);
    return band;
}

// Not a capturing lambda: the task may outlive the callback that started it.
QCoro::Task<bool> saveNickname(QPointer<FriendReminderStore> store, QString nickname)
{
    // The arguments live in the coroutine frame and so last through the await. A store that is
    // already gone counts as a save that did not succeed.
    if (!store) {
        co_return false;
    }
    auto saving = store->updateNickname(std::move(nickname));
    co_return co_await std::move(saving);
}

} // namespace

// The send time starts 900 seconds ahead, so a page made at 09:00 proposes 09:15. The header,
// cards and composer have to be built before anything calls refresh(), which uses them without
// null checks; the store signals are therefore connected at the end.
FriendRemindersContent::FriendRemindersContent(FriendReminderStore& store, TaskStore* taskStore, Clock& clock,
                                               QWidget* parent, FriendRecordsServices recordServices)
    : QWidget(parent), store_(&store), taskStore_(taskStore), clock_(clock),
      scheduledAt_(clock.now().addSecs(900)), recordServices_(std::move(recordServices))
{
    // The page's own task store and clock replace whatever the passed services held. This must
    // come before the services are copied into the records panel below.
    recordServices_.task.taskStore = taskStore;
    recordServices_.task.clock = &clock;
    setObjectName(QStringLiteral("friendRemindersContent"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, RootTheme::appBackground());
    setPalette(palette);

    loop_ = new FriendRemindersRefreshLoop(
        store, clock, [this] { ensureDefaultSelection(); }, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    auto* headerColumn = new QVBoxLayout;
    headerColumn->setContentsMargins(0, 0, 0, 0);
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(16);
    headerRow->addWidget(
        new FriendReminderPageHeader(
            [](const AppCopy& copy) { return copy.pick("Friend Reminders", "好友提醒"); },
            [](const AppCopy& copy) {
                return copy.pick(
                    "Pair by invite code, then send timed flight reminders to one or more contacts.",
                    "用邀请码配对，给一个或多个联系人发送定时提醒。");
            }),
        1, Qt::AlignTop);
    headerRow->addSpacing(10);
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(8);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    receivingPill_ =
        new FriendReminderTopPill(QStringLiteral("person.2.badge.gearshape"), RootTheme::accent());
    receivedPill_ = new FriendReminderTopPill(QStringLiteral("clock"), RootTheme::secondaryText());
    help_ = new FriendReminderHelpButton;
    statusRow->addWidget(receivingPill_);
    statusRow->addWidget(receivedPill_);
    statusRow->addWidget(help_);
    trailing->addLayout(statusRow);
    errorLine_ =
        new FriendReminderInlineMessage(QStringLiteral("exclamationmark.triangle"), RootTheme::warning());
    errorLine_->setMaximumWidth(360);
    errorLine_->setSizePolicy(QSizePolicy::Expanding, errorLine_->sizePolicy().verticalPolicy());
    // At the trailing edge through a row, not an alignment: an aligned item is given a height
    // for the column's width, too low for its own narrower lines.
    auto* errorRow = new QHBoxLayout;
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->addStretch(1);
    errorRow->addWidget(errorLine_);
    trailing->addLayout(errorRow);
    headerRow->addLayout(trailing);
    headerColumn->addLayout(headerRow);
    root->addWidget(leadingColumn(headerColumn, QMargins(24, 24, 24, 16), this));

    // Cards and panels.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("friendRemindersScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui::applyOverlayScrollBarStyle(scroll);
    ui::makePageScroller(scroll);
    ui::keepFocusInView(scroll);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);

    // Below these widths the two cards of a row stack.
    constexpr int kCardsSideBySide = 800;
    auto* topCards = new FriendCardRow(kCardsSideBySide, 16);
    topRow_ = topCards;
    // The invite card's callbacks reach the store through this guarded pointer, so one that runs
    // after the store has gone does nothing instead of using a dangling reference.
    const QPointer<FriendReminderStore> guardedStore(&store);
    inviteCard_ = new FriendInviteCodeCard(FriendInviteCodeCard::Callbacks{
        [this] { copyInviteCode(); },
        [guardedStore] {
            // This lambda captures nothing on purpose of lifetime: captures would live in the
            // lambda object, which ends with the callback, while the parameter is kept in the
            // coroutine frame until the reset finishes.
            auto reset = [](QPointer<FriendReminderStore> store) -> QCoro::Task<void> {
                if (store) {
                    auto resetting = store->resetInviteCode();
                    co_await std::move(resetting);
                }
            };
            startDetached(reset(guardedStore), "friend_reset_task_failed");
        },
        [guardedStore] {
            if (guardedStore) {
                guardedStore->markNicknameEdited();
            }
        },
        [guardedStore](QString nickname) { return saveNickname(guardedStore, std::move(nickname)); }});
    // The typed code is kept by the page, not the card: the card reads it through the first
    // function and reports edits through the second, which comes back to the card as a refresh.
    requestCard_ = new FriendRequestCard(
        store, [this] { return inviteCodeInput_; },
        [this](const QString& code) { setInviteCodeInput(code); });
    // Side by side, halves of the column.
    topCards->addCard(inCard(inviteCard_, topCards), 1);
    topCards->addCard(inCard(requestCard_, topCards), 1);
    body->addWidget(topRow_);

    auto* second = new FriendCardRow(kCardsSideBySide, 16);
    composer_ = new FriendReminderComposerPanel(
        clock, FriendReminderComposerPanel::Callbacks{
                   [this](const QSet<QString>& ids) { setSelectedContactIDs(ids); },
                   [this](const QString& message) { setMessage(message); },
                   [this](const QDateTime& at) { setScheduledAt(at); }, [this] { sendReminder(); }});
    permissionCard_ = new FriendPermissionCard(store);
    permissionCard_->setFixedHeight(352);
    // 480 and 353 of the full column.
    second->addCard(inCard(composer_, second), 480);
    second->addCard(inCard(permissionCard_, second), 353);
    body->addWidget(second);

    // The contacts and records panels go here.
    contactsSlot_ = new QWidget;
    contactsSlot_->setObjectName(QStringLiteral("friendContactsPanelSlot"));
    recordsSlot_ = new QWidget;
    recordsSlot_->setObjectName(QStringLiteral("friendRecordsPanelSlot"));
    for (QWidget* slot : {contactsSlot_, recordsSlot_}) {
        auto* layout = new QVBoxLayout(slot);
        layout->setContentsMargins(0, 0, 0, 0);
        body->addWidget(slot, 0, Qt::AlignTop);
    }
    contactsPanel_ = new FriendContactsPanel(
        store, contactsBinding(), [this] { setListPresentation(FriendReminderListPresentation::contacts); });
    contactsSlot_->layout()->addWidget(inCard(contactsPanel_, contactsSlot_));
    recordsPanel_ = new FriendReminderRecordsPanel(store, recordServices_, recordsBinding(), [this] {
        setListPresentation(FriendReminderListPresentation::records);
    });
    recordsSlot_->layout()->addWidget(inCard(recordsPanel_, recordsSlot_));
    body->addStretch(1);
    auto* bodyBand = leadingColumn(body, QMargins(24, 0, 24, 24), nullptr);
    bodyBand->setAutoFillBackground(true);
    bodyBand->setPalette(palette);
    // The band was made without a parent because setWidget() takes ownership of it.
    scroll->setWidget(bodyBand);
    scroll->viewport()->setAutoFillBackground(true);
    scroll->viewport()->setPalette(palette);
    root->addWidget(scroll, 1);

    // These signals have the same signature, so they can share one loop and one slot.
    // contactsChanged is connected apart from them because its slot may also have to correct the
    // selection before refreshing.
    for (auto signal :
         {&FriendReminderStore::profileChanged, &FriendReminderStore::requestsChanged,
          &FriendReminderStore::previewedInviteChanged, &FriendReminderStore::isLoadingChanged,
          &FriendReminderStore::isPreviewingInviteChanged, &FriendReminderStore::isSendingReminderChanged,
          &FriendReminderStore::nicknameSaveStateChanged, &FriendReminderStore::errorMessageChanged}) {
        connect(&store, signal, this, &FriendRemindersContent::refresh);
    }
    connect(&store, &FriendReminderStore::contactsChanged, this, &FriendRemindersContent::contactsChanged);
    // The ids present now are the baseline, so a first contactsChanged with the same ids in the
    // same order does not run the default selection.
    for (const FriendConnection& contact : store.contacts()) {
        lastContactIDs_ << contact.connectionID;
    }
    ui::applyLanguage(this, [this](const AppCopy&) { refresh(); });
}

FriendRemindersContent::~FriendRemindersContent()
{
    // The modal's sheet sits on the window, which may stay: it goes with the page.
    if (listSheet_) {
        // Disconnected before dismissing, so that the dismissed handler cannot write to members of
        // a page that is being destroyed.
        disconnect(listSheet_, nullptr, this, nullptr);
        listSheet_->dismiss();
    }
}

FriendContactsBinding FriendRemindersContent::contactsBinding()
{
    // The modal holds these functions too, and its sheet hangs on the window, so they may be
    // called after the page has gone. Reads then give an empty selection or the `all` filter, and
    // writes are dropped.
    const QPointer<FriendRemindersContent> self(this);
    return {[self] { return self ? self->selectedContactIDs_ : QSet<QString>{}; },
            [self](QSet<QString> ids) {
                if (self) {
                    self->setSelectedContactIDs(ids);
                }
            },
            [self] { return self ? self->contactFilter_ : FriendContactFilter::all; },
            [self](FriendContactFilter filter) {
                if (self) {
                    self->setContactFilter(filter);
                }
            }};
}

FriendRecordsBinding FriendRemindersContent::recordsBinding()
{
    const QPointer<FriendRemindersContent> self(this);
    return {[self] { return self ? self->recordFilter_ : FriendReminderRecordFilter::all; },
            [self](FriendReminderRecordFilter filter) {
                if (self) {
                    self->setRecordFilter(filter);
                }
            }};
}

void FriendRemindersContent::setContactFilter(FriendContactFilter filter)
{
    // Nothing in refresh() depends on the filter, so only the lists are redrawn. The comparison
    // also ends the round trip if a list writes the same value back while it is being refreshed.
    if (contactFilter_ != filter) {
        contactFilter_ = filter;
        refreshContactLists();
    }
}

void FriendRemindersContent::setRecordFilter(FriendReminderRecordFilter filter)
{
    if (recordFilter_ != filter) {
        recordFilter_ = filter;
        refreshRecordLists();
    }
}

ui::SheetPresenter* FriendRemindersContent::listSheet() const
{
    return listSheet_;
}

FriendReminderContactsModal* FriendRemindersContent::contactsModal() const
{
    // The cast tells which list is open: while the records sheet is up this gives null, and
    // refreshContactLists() then leaves the sheet alone.
    return listSheet_ ? qobject_cast<FriendReminderContactsModal*>(listSheet_->card()) : nullptr;
}

FriendReminderRecordsModal* FriendRemindersContent::recordsModal() const
{
    return listSheet_ ? qobject_cast<FriendReminderRecordsModal*>(listSheet_->card()) : nullptr;
}

void FriendRemindersContent::setListPresentation(std::optional<FriendReminderListPresentation> presentation)
{
    // Asking again for the list that is already open keeps its sheet as it is; asking for the
    // other list goes on to replace it.
    if (presentation == listPresentation_) {
        return;
    }
    if (listSheet_) {
        // The old sheet's handler has to be cut off first. If it ran after the new sheet was
        // stored, it would clear listSheet_ and listPresentation_ while that new sheet is on
        // screen.
        disconnect(listSheet_, nullptr, this, nullptr);
        listSheet_->dismiss();
        listSheet_ = nullptr;
    }
    listPresentation_ = presentation;
    // Without a store there is no list to show. The state goes back to none, so that a later
    // request for the same list is not mistaken for a repeat.
    if (!presentation || !store_) {
        listPresentation_.reset();
        return;
    }
    const QPointer<FriendRemindersContent> self(this);
    // The modal's close request takes the same route as a change of list. The guarded pointer
    // makes it harmless once the page has gone.
    const auto close = [self] {
        if (self) {
            self->setListPresentation(std::nullopt);
        }
    };
    QWidget* modal = nullptr;
    QWidget* first = nullptr;
    if (*presentation == FriendReminderListPresentation::contacts) {
        auto* contacts = new FriendReminderContactsModal(*store_, contactsBinding(), close);
        modal = contacts;
        first = contacts->firstControl();
    } else {
        auto* records = new FriendReminderRecordsModal(*store_, recordServices_, recordsBinding(), close);
        modal = records;
        first = records->firstControl();
    }
    listSheet_ = ui::SheetPresenter::present(window(), modal);
    // The sheet opens on its list's filter, not on the header's close button or the footer.
    if (first != nullptr) {
        first->setFocus(Qt::PopupFocusReason);
    }
    // Covers a sheet that goes without setListPresentation() being called. If the presentation
    // were left set, the next request for this list would look like a repeat and open nothing.
    connect(listSheet_, &ui::SheetPresenter::dismissed, this, [this] {
        listSheet_ = nullptr;
        listPresentation_.reset();
    });
}

void FriendRemindersContent::refreshContactLists()
{
    // The panel and an open modal show the same selection and filter, so a change made in either
    // has to redraw both.
    if (contactsPanel_) {
        contactsPanel_->refresh();
    }
    if (FriendReminderContactsModal* modal = contactsModal()) {
        modal->refresh();
    }
}

void FriendRemindersContent::refreshRecordLists()
{
    if (recordsPanel_) {
        recordsPanel_->refresh();
    }
    if (FriendReminderRecordsModal* modal = recordsModal()) {
        modal->refresh();
    }
}

void FriendRemindersContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loop_->start();
}

void FriendRemindersContent::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The loop stops on every hide, also when the window system hides a minimised window; only the
    // sheets below are kept in that case.
    loop_->stop();
    // The page's sheets sit on the window: they go when the page leaves it (not when the
    // window is only minimised).
    if (!event->spontaneous()) {
        setListPresentation(std::nullopt);
        recordsPanel_->taskEditor()->close();
    }
}

void FriendRemindersContent::setInviteCodeInput(const QString& code)
{
    // refresh() hands the value back to the card that reported it, and this comparison ends that
    // round trip. The setters for selection, message and time follow the same pattern.
    if (inviteCodeInput_ != code) {
        inviteCodeInput_ = code;
        refresh();
    }
}

void FriendRemindersContent::setSelectedContactIDs(const QSet<QString>& ids)
{
    if (selectedContactIDs_ != ids) {
        selectedContactIDs_ = ids;
        refresh();
        // The selection appears in the contact lists as well as in the composer, and refresh()
        // does not reach the lists.
        refreshContactLists();
    }
}

void FriendRemindersContent::setMessage(const QString& message)
{
    if (message_ != message) {
        message_ = message;
        refresh();
    }
}

void FriendRemindersContent::setScheduledAt(const QDateTime& at)
{
    if (scheduledAt_ != at) {
        scheduledAt_ = at;
        refresh();
    }
}

QList<FriendConnection> FriendRemindersContent::selectedContacts() const
{
    // Resolved from the store's current contacts on each call: the page keeps only ids, so it
    // holds no copies of contacts that could go stale.
    return store_ ? FriendRemindersPageRules::selectedContacts(store_->contacts(), selectedContactIDs_)
                  : QList<FriendConnection>{};
}

bool FriendRemindersContent::canSendReminder() const
{
    // The count is that of the resolved contacts, the same list sendReminder() takes its ids from,
    // and not the size of the stored id set.
    return store_ && FriendRemindersPageRules::canSendReminder(store_->profile(), selectedContacts().size(),
                                                               message_, store_->isSendingReminder());
}

int FriendRemindersContent::topRowHeight() const
{
    if (!store_) {
        return 0;
    }
    // The rule's height may have a fraction, and a plain cast would cut it: 300.6 becomes 301
    // here, not 300.
    return static_cast<int>(std::lround(FriendRemindersPageRules::topRowHeight(
        store_->profile(), store_->previewedInvite().has_value(), !store_->incomingRequests().isEmpty())));
}

void FriendRemindersContent::ensureDefaultSelection()
{
    if (store_) {
        // Going through the setter means that a selection the rule leaves unchanged causes no
        // redraw.
        setSelectedContactIDs(
            FriendRemindersPageRules::defaultSelection(store_->contacts(), selectedContactIDs_));
    }
}

void FriendRemindersContent::contactsChanged()
{
    QStringList ids;
    for (const FriendConnection& contact : store_->contacts()) {
        ids << contact.connectionID;
    }
    // Ids are compared in order. A contact whose other data changed leaves the selection alone,
    // while going from [a, b] to [a, b, c], or to [b, a], runs the default rule again.
    if (ids != lastContactIDs_) {
        lastContactIDs_ = ids;
        ensureDefaultSelection();
    }
    // Needed even when the ids are the same, because the contacts' other data may have changed. It
    // repeats the refresh of a changed selection at no harm.
    refresh();
}

void FriendRemindersContent::sendReminder()
{
    if (!store_) {
        return;
    }
    QStringList ids;
    for (const FriendConnection& contact : selectedContacts()) {
        ids << contact.connectionID;
    }
    // Everything the send needs is passed by value into the coroutine frame, so edits made on the
    // page while it is under way do not alter what is sent. The body starts running at once, so
    // the store tested above is still there when it is first used.
    auto send = [](QPointer<FriendRemindersContent> self, QPointer<FriendReminderStore> store,
                   QStringList ids, QString message, QDateTime at) -> QCoro::Task<void> {
        auto sending = store->sendReminder(std::move(ids), std::move(message), std::move(at));
        const bool sent = co_await std::move(sending);
        // The page may have gone meanwhile; then there is nothing to clear.
        if (sent && self) {
            self->setMessage(QString());
        }
    };
    startDetached(send(this, store_, ids, message_, scheduledAt_), "friend_send_task_failed");
}

void FriendRemindersContent::copyInviteCode()
{
    // Tested before the clipboard is cleared, so that without a profile or code the user's
    // clipboard keeps what it had.
    if (!store_ || !store_->profile() || store_->profile()->inviteCode.isEmpty()) {
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(store_->profile()->inviteCode);
}

void FriendRemindersContent::refresh()
{
    // Once the store has gone the page simply keeps what it last showed.
    if (!store_) {
        return;
    }
    const AppCopy copy = ui::LanguageSource::shared().copy();
    const std::optional<FriendReminderProfile>& profile = store_->profile();
    receivingPill_->setTitle(!profile || profile->settings.allowReceive
                                 ? copy.pick("Friend reminders on", "好友提醒已开启")
                                 : copy.pick("Friend reminders off", "好友提醒已关闭"));
    // Three received of a limit of 20 reads "Today 3/20". Until there is a profile the pill reads
    // 0/10, and the one beside it says that reminders are on.
    receivedPill_->setTitle(copy.pick("Today ", "今日已收 ") +
                            QStringLiteral("%1/%2")
                                .arg(profile ? profile->todayReceivedCount : 0)
                                .arg(profile ? profile->settings.dailyReceiveLimit : 10));
    const std::optional<QString>& error = store_->errorMessage();
    if (error) {
        const QString shown = friendReminderDisplayError(*error, copy);
        help_->setHelp(shown, true);
        errorLine_->setText(shown);
    } else {
        help_->setHelp(copy.pick("Friend reminders reuse Vellomark flight reminders.",
                                 "好友提醒会复用 Vellomark 飞机提醒。"),
                       false);
    }
    // Without an error the line is only hidden and keeps its old text; the next error sets new
    // text before the line is shown again.
    errorLine_->setVisible(error.has_value());

    // The invite card is handed its data, whereas the request and permission cards were given the
    // store when built and need only be told to refresh.
    inviteCard_->setInputs(profile, store_->isLoading(), store_->nicknameSaveState());
    requestCard_->refresh();
    // The cards' height, or what their lines need when that is more (Chinese lines are taller).
    // Measured once every label has its new text: a language change reaches them after this view.
    const auto fitTopRow = [this] {
        // Both cards get one height, the largest of the rule's value and their minimum hints: a
        // rule of 300 with hints of 280 and 320 makes both 320. The hint is measured, not the
        // fixed height set by an earlier pass, so a former fit does not by itself keep the row
        // tall.
        int topHeight = topRowHeight();
        const QList<FriendReminderCard*> topCards =
            topRow_->findChildren<FriendReminderCard*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* card : topCards) {
            topHeight = std::max(topHeight, card->minimumSizeHint().height());
        }
        for (QWidget* card : topCards) {
            card->setFixedHeight(topHeight);
        }
    };
    fitTopRow();
    // The first pass sizes the row right away, and this one runs when control is back in the event
    // loop. With `this` as context, it is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this, fitTopRow);

    // The composer gets the page's state as one bundle, so its contacts, message, time and send
    // button are drawn from the same moment. Its edits return through the callbacks given to it in
    // the constructor.
    FriendReminderComposerPanel::Inputs inputs;
    inputs.selectedContactIDs = selectedContactIDs_;
    inputs.selectedContacts = selectedContacts();
    inputs.eligibleContacts = FriendReminderRecipientPolicy::eligibleContacts(store_->contacts());
    inputs.message = message_;
    inputs.scheduledAt = scheduledAt_;
    inputs.canSend = canSendReminder();
    inputs.isSendingReminder = store_->isSendingReminder();
    inputs.profile = profile;
    composer_->setInputs(inputs);
    permissionCard_->refresh();
}

} // namespace vellomark
