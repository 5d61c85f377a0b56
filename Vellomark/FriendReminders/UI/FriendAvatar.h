#pragma once

#include <QWidget>

namespace vellomark {

// A friend's letter in a coloured circle, `size` points across.
class FriendAvatar : public QWidget {
    Q_OBJECT

public:
    FriendAvatar(const QString& name, qreal size, QWidget* parent = nullptr);

    void setName(const QString& name);
    QString letter() const;
    QColor fill() const;
    // max(size × 0.36, 11)
    qreal letterSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    qreal size_;
};

} // namespace vellomark
