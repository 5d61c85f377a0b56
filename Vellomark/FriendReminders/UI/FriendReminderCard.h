#pragma once

#include <QWidget>

namespace vellomark {

// The friend page's card: the caller's content on a panel-coloured rounded rectangle with a
// hairline outline. It adds no inner margin; the content brings its own.
class FriendReminderCard : public QWidget {
    Q_OBJECT

public:
    explicit FriendReminderCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vellomark
