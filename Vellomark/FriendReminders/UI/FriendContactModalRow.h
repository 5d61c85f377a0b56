#pragma once

#include "FriendReminders/UI/FriendContactRow.h"

namespace vellomark {

// One contact or pairing request in the contacts modal: the panel row's cells at the modal's
// larger sizes, a subtitle that tells a request from a contact, and a faint accent fill while
// the pointer is over the row.
class FriendContactModalRow : public FriendContactRow {
    Q_OBJECT

public:
    FriendContactModalRow(const FriendConnection& contact, bool isSelected, Actions actions,
                          QWidget* parent = nullptr);

    bool isHovering() const { return hovering_; }

protected:
    void paintBackground(QPainter& painter) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovering_ = false;
};

} // namespace vellomark
