#pragma once

#include <QColor>
#include <QWidget>

namespace vellomark {

// A status pill of the page header: symbol and title in one colour on a faint fill of it.
class FriendReminderTopPill : public QWidget {
    Q_OBJECT

public:
    FriendReminderTopPill(const QString& systemImage, const QColor& color, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return title_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString symbol_;
    QColor color_;
};

} // namespace vellomark
