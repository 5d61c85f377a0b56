#pragma once

#include "Core/AppCopy.h"
#include "FriendReminders/Core/FriendReminderTone.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QWidget>

namespace vellomark {

// The direction capsule at the start of a record row: "<name> to me" in green for a received
// reminder, "I sent" in accent for every other one, on a faint fill of the same colour. The
// row gives it its width; a text too long for it ends in "…". The name is shown literally.
class FriendDirectionBadge : public QWidget {
    Q_OBJECT

public:
    explicit FriendDirectionBadge(const FriendReminderRecord& record, QWidget* parent = nullptr);

    static QString text(const FriendReminderRecord& record, const AppCopy& copy);
    static FriendReminderTone tone(const FriendReminderRecord& record);

    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

} // namespace vellomark
