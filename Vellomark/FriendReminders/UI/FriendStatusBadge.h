#pragma once

#include <QColor>
#include <QWidget>

namespace vellomark {

// A coloured state word on a faint fill of the same colour, shrinking to fit before it is cut.
class FriendStatusBadge : public QWidget {
    Q_OBJECT

public:
    FriendStatusBadge(const QString& title, const QColor& color, QWidget* parent = nullptr);

    void setBadge(const QString& title, const QColor& color);
    QString title() const { return title_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QColor color_;
};

} // namespace vellomark
