/*
 * Shows the start of the filtered contact list and turns clicks into store tasks or changes of the
 * page state. The constructor builds the fixed parts once; after that refresh() is the single path
 * for new data, run on the store's two change signals, on a language change and when called from
 * outside. It reads filter, selection and lists through the binding and the store, then keeps or
 * replaces rows. Clicks do not touch the widgets: the result comes back through a later refresh().
 */
#include "FriendReminders/UI/FriendContactsPanel.h"

#include "Core/DetachedTask.h"
#include "FriendReminders/Core/FriendContactActions.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendContactsHeader.h"
#include "FriendReminders/UI/FriendListParts.h"
#include "FriendReminders/UI/FriendPageWidgets.h"
#include "FriendReminders/UI/FriendReminderEmptyLine.h"
#include "UI/Fonts.h"
#include "UI/KeptRows.h"
#include "UI/LanguageSource.h"
#include "UI/RootTheme.h"
#include "UI/TabOrder.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace vellomark {

// Each closure holds its own copies of what it needs, so it depends on neither the row nor the
// arguments. The contact is the one known when the row was built; once it changes, shows() fails
// and the new row gets new closures. The store is held as a QPointer, which becomes null when the
// store is destroyed.
FriendContactRow::Actions friendContactRowActions(QPointer<FriendReminderStore> store,
                                                  const FriendContactsBinding& binding,
                                                  const FriendConnection& contact)
{
    // The tasks run to their end on their own; the views do not wait for them.
    const auto start = [](QCoro::Task<void> task) {
        startDetached(std::move(task), "friend_contact_task_failed");
    };
    FriendContactRow::Actions actions;
    actions.onToggleSelect = [binding, contact] {
        // Needs both the getter and the setter, otherwise the click does nothing. The selection is
        // read at the click, not when the row is built, so changes made in between are kept.
        if (binding.selectedContactIDs && binding.setSelectedContactIDs) {
            binding.setSelectedContactIDs(
                FriendContactActions::toggledSelection(binding.selectedContactIDs(), contact));
        }
    };
    actions.onToggleCanRemind = [store, contact, start] {
        start(FriendContactActions::toggleCanRemind(store, contact));
    };
    actions.onToggleMuted = [store, contact, start] {
        start(FriendContactActions::toggleMuted(store, contact));
    };
    actions.onDelete = [store, contact, start] {
        start(FriendContactActions::deleteContact(store, contact));
    };
    // Whether these closures are set also steers the row: FriendContactRow passes their presence
    // on when it chooses its buttons, so setting them for other contacts could change what is
    // shown.
    if (contact.isIncomingRequest()) {
        actions.onAccept = [store, contact, start] { start(FriendContactActions::accept(store, contact)); };
        actions.onReject = [store, contact, start] { start(FriendContactActions::reject(store, contact)); };
    }
    if (contact.isOutgoingRequest()) {
        actions.onCancel = [store, contact, start] { start(FriendContactActions::cancel(store, contact)); };
    }
    return actions;
}

FriendContactsPanel::FriendContactsPanel(FriendReminderStore& store, FriendContactsBinding binding,
                                         std::function<void()> onViewAll, QWidget* parent)
    : QWidget(parent), store_(&store), binding_(std::move(binding))
{
    setObjectName(QStringLiteral("friendContactsPanel"));
    setMinimumHeight(210);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* title =
        new ui::TextLabel(ui::systemFont(16, ui::FontWeight::bold), RootTheme::primaryText(), 1, this);
    title->setText([](const AppCopy& copy) { return copy.pick("Reminder Contacts", "提醒联系人"); });
    column->addWidget(title);

    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // A chip only reports the filter to the page. The chips and rows change when refresh() next
    // reads it back.
    chips_ =
        addFriendContactChips(chipRow, FriendListChip::Size::panel, this, [this](FriendContactFilter filter) {
            if (binding_.setFilter) {
                binding_.setFilter(filter);
            }
        });
    chipRow->addStretch(1);
    column->addLayout(chipRow);

    // Header, empty line and rows share one column without spacing. The rows have a layout of
    // their own, so refresh() can replace them without touching the header or the empty line.
    table_ = new QVBoxLayout;
    table_->setSpacing(0);
    table_->addWidget(new FriendContactsHeader(this));
    column->addLayout(table_);
    empty_ = new FriendReminderEmptyLine(
        [](const AppCopy& copy) { return copy.pick("No contacts in this view", "当前筛选暂无联系人"); },
        this);
    empty_->setFixedHeight(148);
    table_->addWidget(empty_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    table_->addLayout(rows_);

    link_ = new FriendViewAllLink(this);
    connect(link_, &QAbstractButton::clicked, this, [onViewAll = std::move(onViewAll)] {
        if (onViewAll) {
            onViewAll();
        }
    });
    column->addWidget(link_);
    column->addStretch(1);

    // refresh() uses chips_, empty_, rows_ and link_, so all four have to exist before these hooks
    // are set. With this panel as receiver, Qt drops both connections when it is destroyed.
    connect(&store, &FriendReminderStore::contactsChanged, this, &FriendContactsPanel::refresh);
    connect(&store, &FriendReminderStore::requestsChanged, this, &FriendContactsPanel::refresh);
    ui::applyLanguage(this, [this](const AppCopy&) { refresh(); });
}

// Gives the whole filtered list, not cut to kMaxRows. It is empty when the store is gone or no
// filter closure was given.
QList<FriendConnection> FriendContactsPanel::filteredContacts() const
{
    if (!store_ || !binding_.filter) {
        return {};
    }
    return friendContactFilterRows(binding_.filter(), store_->contacts(), store_->requests());
}

qsizetype FriendContactsPanel::count(FriendContactFilter filter) const
{
    return store_ ? friendContactFilterCount(filter, store_->contacts(), store_->requests()) : 0;
}

QList<FriendContactRow*> FriendContactsPanel::rows() const
{
    QList<FriendContactRow*> rows;
    for (int i = 0; i < rows_->count(); ++i) {
        // An item without a widget gives null here, and qobject_cast passes null through, so such
        // items and foreign widgets are skipped.
        if (auto* row = qobject_cast<FriendContactRow*>(rows_->itemAt(i)->widget())) {
            rows << row;
        }
    }
    return rows;
}

void FriendContactsPanel::refresh()
{
    if (!store_) {
        return;
    }
    const AppCopy copy = ui::LanguageSource::shared().copy();
    showFriendContactChips(chips_, binding_.filter ? binding_.filter() : FriendContactFilter::all,
                           store_->contacts(), store_->requests());
    const QList<FriendConnection> contacts = filteredContacts();
    // Read once per pass, so all rows are compared with and built from the same selection.
    const QSet<QString> selection =
        binding_.selectedContactIDs ? binding_.selectedContactIDs() : QSet<QString>{};
    empty_->setVisible(contacts.isEmpty());
    // Only the rows whose contact or selection changed are built again.
    ui::keepRows(
        rows_, static_cast<int>(std::min<qsizetype>(contacts.size(), kMaxRows)),
        [&](QWidget* row, int index) {
            // The row count handed over is the smaller of the list size and kMaxRows, which keeps
            // index inside contacts. A widget of another type counts as not matching.
            auto* contactRow = qobject_cast<FriendContactRow*>(row);
            const FriendConnection& contact = contacts[index];
            return contactRow && contactRow->shows(contact, selection.contains(contact.connectionID));
        },
        [&](int index) -> QWidget* {
            const FriendConnection& contact = contacts[index];
            return new FriendContactRow(contact, selection.contains(contact.connectionID),
                                        friendContactRowActions(store_, binding_, contact), this);
        });
    // Rows built again come last in the window's Tab order: back after the filter chips.
    if (!chips_.isEmpty()) {
        // Taken after keepRows so that the list holds kept and new rows alike in display order.
        // The check above matters because constLast() needs a non-empty list.
        const QList<FriendContactRow*> built = rows();
        ui::placeInTabOrder(chips_.constLast(), {built.cbegin(), built.cend()});
    }
    // Counts all matches, not just the visible rows: with 12 contacts in the filter the panel
    // shows 7 rows and the link says (12).
    link_->setTexts(copy.pick("View all contacts", "查看全部联系人"),
                    QStringLiteral("(%1)").arg(contacts.size()));
}

} // namespace vellomark
