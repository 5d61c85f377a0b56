#pragma once

#include "FriendReminders/UI/FriendContactsPanel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

class FriendListChip;
class FriendReminderStore;
class VellomarkModalShell;
class FriendContactsModalHeader;
namespace ui {
class LazyRowList;
}

// The full contact list, shown as a sheet over the page: the five chips (sharing the panel's
// filter), a table of every row of the filter built lazily in a 300-point scroll view, and
// Refresh and Close. Each time it is shown it asks the store once to refresh the pairing
// state; nothing is done with the answer after the modal has gone.
class FriendReminderContactsModal : public QWidget {
    Q_OBJECT

public:
    FriendReminderContactsModal(FriendReminderStore& store, FriendContactsBinding binding,
                                std::function<void()> onClose, QWidget* parent = nullptr);
    ~FriendReminderContactsModal() override;

    QList<FriendConnection> filteredContacts() const;
    qsizetype count(FriendContactFilter filter) const;
    // Redraws from the store and the page state.
    void refresh();
    // Asks the store for the pairing state again (the Refresh button).
    void refreshPairingState();

    // Where the keyboard starts in the sheet: the current filter chip.
    QWidget* firstControl() const;

    // The parts, for tests.
    VellomarkModalShell* shell() const { return shell_; }
    QList<FriendListChip*> chips() const { return chips_; }
    ui::LazyRowList* list() const { return list_; }
    QWidget* emptyLine() const { return empty_; }
    QAbstractButton* refreshButton() const { return refresh_; }
    QAbstractButton* closeButton() const { return close_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<FriendReminderStore> store_;
    FriendContactsBinding binding_;
    std::function<void()> onClose_;
    QList<FriendConnection> shown_;
    VellomarkModalShell* shell_ = nullptr;
    QList<FriendListChip*> chips_;
    ui::LazyRowList* list_ = nullptr;
    FriendContactsModalHeader* header_ = nullptr;
    QWidget* empty_ = nullptr;
    QAbstractButton* refresh_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

} // namespace vellomark
