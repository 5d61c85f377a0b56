#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace vellomark {

// An icon action in a list modal's row: the symbol on a tinted rounded square that deepens
// while the pointer is over it; the title is the tool tip.
class FriendModalIconActionButton : public QAbstractButton {
    Q_OBJECT

public:
    FriendModalIconActionButton(const QString& systemImage, const QString& title, const QColor& color,
                                std::function<void()> action, QWidget* parent = nullptr);

    bool isHovering() const { return hovering_; }
    qreal fillOpacity() const { return hovering_ ? 0.14 : 0.08; }
    qreal outlineOpacity() const { return hovering_ ? 0.22 : 0.12; }
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString symbol_;
    QColor color_;
    bool hovering_ = false;
};

} // namespace vellomark
