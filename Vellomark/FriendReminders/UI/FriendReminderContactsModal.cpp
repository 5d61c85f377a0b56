/*
 * Builds the contacts sheet: a row of filter chips over a table of contacts, with a footer that
 * refreshes or closes. The filter and the selection live outside and are read through the binding,
 * while contacts and requests come from the store. Chips and buttons only call out through the
 * callbacks or the store; what is on screen changes in refresh(), which runs on the store's two
 * change signals, through the language hook and when a caller asks. refresh() stores the filtered
 * rows in shown_, and the row factory later builds widgets from that same list, so the two must
 * stay in step.
 */
#include "FriendReminders/UI/FriendReminderContactsModal.h"

#include "Core/DetachedTask.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendContactModalRow.h"
#include "FriendReminders/UI/FriendContactsModalHeader.h"
#include "FriendReminders/UI/FriendListParts.h"
#include "FriendReminders/UI/FriendPageWidgets.h"
#include "FriendReminders/UI/FriendReminderEmptyLine.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/LanguageSource.h"
#include "UI/LazyRowList.h"
#include "UI/RootTheme.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalShell.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// Serves both as the list's row height and in the scroll test of refresh(), so the two cannot
// drift apart.
constexpr int kRowHeight = 58;

// The values are positional, so their order has to follow the fields of VellomarkModalShellFields.
// The badge is the number of rows under the current filter, not the number of all contacts.
VellomarkModalShellFields shellFields(const AppCopy& copy, qsizetype badge)
{
    return {copy.pick("All Reminder Contacts", "全部提醒联系人"),
            copy.pick("Review paired contacts and pending requests in one list.",
                      "查看已配对联系人和待确认请求。"),
            QStringLiteral("person.2"),
            QString::number(badge),
            VellomarkModalHeaderBadgeStyle::accent,
            std::nullopt,
            std::nullopt,
            900,
            620,
            {true},
            false,
            false,
            friendListModalLayout()};
}

// Takes the pointer by value, so the coroutine holds its own copy and needs nothing from the modal
// that started it. If the store has gone before the body runs, it ends without asking for
// anything.
QCoro::Task<void> refreshPairing(QPointer<FriendReminderStore> store)
{
    if (store) {
        auto refreshing = store->refreshPairingState();
        co_await std::move(refreshing);
    }
}

} // namespace

FriendReminderContactsModal::FriendReminderContactsModal(FriendReminderStore& store,
                                                         FriendContactsBinding binding,
                                                         std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), store_(&store), binding_(std::move(binding)), onClose_(std::move(onClose))
{
    setObjectName(QStringLiteral("friendContactsModal"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Shared by the shell and the footer's Close button. The modal does not hide itself: closing
    // is left to the onClose_ callback, and without one the press has no effect.
    const auto close = [this] {
        if (onClose_) {
            onClose_();
        }
    };

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // A chip press only hands the filter to the binding and redraws nothing here. Whoever keeps
    // the filter has to call refresh() for the new rows to appear.
    chips_ = addFriendContactChips(chipRow, FriendListChip::Size::modal, content,
                                   [this](FriendContactFilter filter) {
                                       if (binding_.setFilter) {
                                           binding_.setFilter(filter);
                                       }
                                   });
    chipRow->addStretch(1);
    column->addLayout(chipRow);

    auto* table =
        new FriendFilledBox(ui::withOpacity(Qt::white, 0.86), RootTheme::panelStroke(), 10, content);
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(10, 10, 10, 10);
    tableColumn->setSpacing(0);
    header_ = new FriendContactsModalHeader(table);
    tableColumn->addWidget(header_);
    list_ = new ui::LazyRowList(table);
    list_->setRowHeight(kRowHeight);
    list_->setFixedHeight(300);
    // Rows are made from shown_ as it is when the list asks, with the selection read afresh for
    // each one. An index outside shown_, or a store that has gone, gives no row.
    list_->setRowFactory([this](int index) -> QWidget* {
        if (index < 0 || index >= shown_.size() || !store_) {
            return nullptr;
        }
        const FriendConnection& contact = shown_[index];
        const QSet<QString> selection =
            binding_.selectedContactIDs ? binding_.selectedContactIDs() : QSet<QString>{};
        return new FriendContactModalRow(contact, selection.contains(contact.connectionID),
                                         friendContactRowActions(store_, binding_, contact));
    });
    tableColumn->addWidget(list_);
    empty_ = new QWidget(table);
    // The same height as the list, so the table keeps its size when refresh() swaps one for the
    // other.
    empty_->setFixedHeight(300);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    auto* emptyLine = new FriendReminderEmptyLine(
        [](const AppCopy& copy) { return copy.pick("No contacts in this view", "当前筛选暂无联系人"); },
        empty_);
    emptyLine->setFixedHeight(260);
    emptyColumn->addWidget(emptyLine);
    emptyColumn->addStretch(1);
    tableColumn->addWidget(empty_);
    column->addWidget(table);
    column->addStretch(1);

    const FriendListModalFooter footer = makeFriendListModalFooter();
    refresh_ = footer.refresh;
    close_ = footer.close;
    // The header's close button is "Close" too: this one says what it closes.
    ui::setAccessibleText(close_, [](const AppCopy& copy) {
        return ui::actionOn(copy.pick("Close", "关闭"), copy.pick("All Reminder Contacts", "全部提醒联系人"));
    });
    connect(refresh_, &QAbstractButton::clicked, this, &FriendReminderContactsModal::refreshPairingState);
    connect(close_, &QAbstractButton::clicked, this, close);

    // The badge starts at 0 because no rows have been filtered yet; refresh() replaces the fields
    // with the real count.
    shell_ = new VellomarkModalShell(shellFields(ui::LanguageSource::shared().copy(), 0), close, content,
                                     footer.view, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    // Connected last: refresh() uses the shell, list, header and empty line without checking them,
    // so all of them must exist before a signal or the language hook can call it.
    connect(&store, &FriendReminderStore::contactsChanged, this, &FriendReminderContactsModal::refresh);
    connect(&store, &FriendReminderStore::requestsChanged, this, &FriendReminderContactsModal::refresh);
    ui::applyLanguage(this, [this](const AppCopy&) { refresh(); });
}

FriendReminderContactsModal::~FriendReminderContactsModal() = default;

// Falls back to the first chip when none is current, and gives null when there are no chips.
QWidget* FriendReminderContactsModal::firstControl() const
{
    for (FriendListChip* chip : chips_) {
        if (chip->isCurrent()) {
            return chip;
        }
    }
    return chips_.isEmpty() ? nullptr : chips_.constFirst();
}

void FriendReminderContactsModal::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them ties the request to the application showing the sheet.
    if (!event->spontaneous()) {
        refreshPairingState();
    }
}

// The detached task gets the guarded store pointer and not the modal, so the sheet may be
// destroyed while the request runs. No result comes back here; the rows change when the store
// signals new contacts or requests.
void FriendReminderContactsModal::refreshPairingState()
{
    startDetached(refreshPairing(store_), "friend_pairing_refresh_task_failed");
}

// Without a store or a filter callback the result is empty, which refresh() shows as the empty
// line.
QList<FriendConnection> FriendReminderContactsModal::filteredContacts() const
{
    if (!store_ || !binding_.filter) {
        return {};
    }
    return friendContactFilterRows(binding_.filter(), store_->contacts(), store_->requests());
}

qsizetype FriendReminderContactsModal::count(FriendContactFilter filter) const
{
    return store_ ? friendContactFilterCount(filter, store_->contacts(), store_->requests()) : 0;
}

// Leaves the sheet as it stands once the store has gone. Otherwise shown_ is replaced before
// anything that depends on it: the badge, the choice between list and empty line, and the reload.
void FriendReminderContactsModal::refresh()
{
    if (!store_) {
        return;
    }
    const AppCopy copy = ui::LanguageSource::shared().copy();
    showFriendContactChips(chips_, binding_.filter ? binding_.filter() : FriendContactFilter::all,
                           store_->contacts(), store_->requests());
    shown_ = filteredContacts();
    shell_->setFields(shellFields(copy, shown_.size()));
    list_->setVisible(!shown_.isEmpty());
    empty_->setVisible(shown_.isEmpty());
    const QSet<QString> selection =
        binding_.selectedContactIDs ? binding_.selectedContactIDs() : QSet<QString>{};
    // Tells the list whether a row widget it already has still matches the contact at that index,
    // including whether the contact is selected. A change of selection alone therefore makes a row
    // count as outdated.
    list_->reload(static_cast<int>(shown_.size()), [&](QWidget* row, int index) {
        auto* contactRow = qobject_cast<FriendContactRow*>(row);
        const FriendConnection& contact = shown_[index];
        return contactRow && contactRow->shows(contact, selection.contains(contact.connectionID));
    });
    // Over the scroll bar the header keeps the room the rows lose to it.
    const bool scrolls = shown_.size() * kRowHeight > list_->height();
    header_->setTrailingInset(scrolls ? list_->verticalScrollBar()->sizeHint().width() : 0);
}

} // namespace vellomark
