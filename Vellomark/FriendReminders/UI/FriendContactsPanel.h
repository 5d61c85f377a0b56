#pragma once

#include "FriendReminders/Core/FriendContactFilter.h"
#include "FriendReminders/UI/FriendContactRow.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace vellomark {

class FriendListChip;
class FriendReminderStore;
class FriendViewAllLink;

// The page state the contacts panel and its modal share: the composer's recipients and the
// current filter. Changing either goes through the page, which redraws both lists.
struct FriendContactsBinding {
    std::function<QSet<QString>()> selectedContactIDs;
    std::function<void(QSet<QString>)> setSelectedContactIDs;
    std::function<FriendContactFilter()> filter;
    std::function<void(FriendContactFilter)> setFilter;
};

// How both lists wire a row: selection toggle, the contact actions, and Accept and Reject
// only for an incoming request, Cancel only for an outgoing one.
FriendContactRow::Actions friendContactRowActions(QPointer<FriendReminderStore> store,
                                                  const FriendContactsBinding& binding,
                                                  const FriendConnection& contact);

// The contacts card of the friend page: title, the five filter chips with their counts, at
// most seven rows of the current filter (or an empty line) and the link to the full list.
// It keeps nothing: every redraw reads the store's lists and the page's selection and filter.
class FriendContactsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxRows = 7;

    FriendContactsPanel(FriendReminderStore& store, FriendContactsBinding binding,
                        std::function<void()> onViewAll, QWidget* parent = nullptr);

    QList<FriendConnection> filteredContacts() const;
    qsizetype count(FriendContactFilter filter) const;
    // Redraws from the store and the page state.
    void refresh();

    // The parts, for tests.
    QList<FriendListChip*> chips() const { return chips_; }
    QList<FriendContactRow*> rows() const;
    QWidget* emptyLine() const { return empty_; }
    FriendViewAllLink* viewAllLink() const { return link_; }

private:
    QPointer<FriendReminderStore> store_;
    FriendContactsBinding binding_;
    QList<FriendListChip*> chips_;
    QVBoxLayout* table_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QWidget* empty_ = nullptr;
    FriendViewAllLink* link_ = nullptr;
};

} // namespace vellomark
