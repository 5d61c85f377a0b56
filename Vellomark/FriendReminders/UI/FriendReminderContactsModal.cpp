#include "FriendReminders/UI/FriendReminderContactsModal.h"

#include "Confirmation/VellomarkModalButtonStyles.h"
#include "Confirmation/VellomarkModalShell.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendContactModalRow.h"
#include "FriendReminders/UI/FriendContactsModalHeader.h"
#include "FriendReminders/UI/FriendListParts.h"
#include "FriendReminders/UI/FriendPageWidgets.h"
#include "FriendReminders/UI/FriendReminderEmptyLine.h"
#include "MainWindow/RootTheme.h"
#include "UI/Colors.h"
#include "UI/LanguageSource.h"
#include "UI/LazyRowList.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr int kRowHeight = 58;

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
    for (FriendContactFilter filter : kAllFriendContactFilters) {
        auto* chip = new FriendListChip(FriendListChip::Size::modal, content);
        connect(chip, &QAbstractButton::clicked, this, [this, filter] {
            if (binding_.setFilter) {
                binding_.setFilter(filter);
            }
        });
        chips_ << chip;
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    column->addLayout(chipRow);

    auto* table =
        new FriendFilledBox(ui::withOpacity(Qt::white, 0.86), RootTheme::panelStroke(), 10, content);
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(10, 10, 10, 10);
    tableColumn->setSpacing(0);
    tableColumn->addWidget(new FriendContactsModalHeader(table));
    list_ = new ui::LazyRowList(table);
    list_->setRowHeight(kRowHeight);
    list_->setFixedHeight(300);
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

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(12);
    auto* refreshButton = new VellomarkModalButton(
        VellomarkModalButtonKind::ghost, [](const AppCopy& copy) { return copy.pick("Refresh", "刷新"); },
        footer);
    refreshButton->setSymbol(QStringLiteral("arrow.clockwise"));
    auto* closeButton = new VellomarkModalButton(
        VellomarkModalButtonKind::primary, [](const AppCopy& copy) { return copy.pick("Close", "关闭"); },
        footer);
    refresh_ = refreshButton;
    close_ = closeButton;
    footerRow->addWidget(refreshButton);
    footerRow->addStretch(1);
    footerRow->addWidget(closeButton);
    connect(refreshButton, &QAbstractButton::clicked, this,
            &FriendReminderContactsModal::refreshPairingState);
    connect(closeButton, &QAbstractButton::clicked, this, close);

    shell_ = new VellomarkModalShell(shellFields(ui::LanguageSource::shared().copy(), 0), close, content,
                                     footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    connect(&store, &FriendReminderStore::contactsChanged, this, &FriendReminderContactsModal::refresh);
    connect(&store, &FriendReminderStore::requestsChanged, this, &FriendReminderContactsModal::refresh);
    ui::applyLanguage(this, [this](const AppCopy&) { refresh(); });
}

FriendReminderContactsModal::~FriendReminderContactsModal() = default;

void FriendReminderContactsModal::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        refreshPairingState();
    }
}

void FriendReminderContactsModal::refreshPairingState()
{
    QCoro::Task<void> running = refreshPairing(store_);
    static_cast<void>(running);
}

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

void FriendReminderContactsModal::refresh()
{
    if (!store_) {
        return;
    }
    const AppCopy copy = ui::LanguageSource::shared().copy();
    const FriendContactFilter current = binding_.filter ? binding_.filter() : FriendContactFilter::all;
    for (qsizetype i = 0; i < chips_.size(); ++i) {
        const FriendContactFilter filter = kAllFriendContactFilters[static_cast<std::size_t>(i)];
        chips_[i]->setChip(friendContactFilterTitle(filter, copy, count(filter)), filter == current);
    }
    shown_ = filteredContacts();
    shell_->setFields(shellFields(copy, shown_.size()));
    list_->setVisible(!shown_.isEmpty());
    empty_->setVisible(shown_.isEmpty());
    list_->reload(static_cast<int>(shown_.size()));
}

} // namespace vellomark
