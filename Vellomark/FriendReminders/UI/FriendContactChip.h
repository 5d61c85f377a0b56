#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

// A chosen recipient: the contact's name (the whole name as its tool tip) and a remove button.
class FriendContactChip : public QWidget {
    Q_OBJECT

public:
    FriendContactChip(const FriendConnection& contact, std::function<void()> onRemove,
                      QWidget* parent = nullptr);

    QAbstractButton* removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* remove_ = nullptr;
};

} // namespace vellomark
