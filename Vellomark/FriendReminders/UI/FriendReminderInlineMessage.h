#pragma once

#include <QColor>
#include <QWidget>

namespace vellomark {

namespace ui {
class TextLabel;
}

// A message line: symbol and text in one colour on a faint fill of it, as wide as it is
// offered. The text is shown literally.
class FriendReminderInlineMessage : public QWidget {
    Q_OBJECT

public:
    FriendReminderInlineMessage(const QString& systemImage, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    ui::TextLabel* label_ = nullptr;
};

} // namespace vellomark
