#pragma once

#include <QWidget>

namespace vellomark {

namespace ui {
class TextLabel;
}

// The row an empty history section shows: a short text on a pale card, with no action.
class HistoryEmptyRow final : public QWidget {
    Q_OBJECT

public:
    explicit HistoryEmptyRow(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::TextLabel* label_ = nullptr;
};

} // namespace vellomark
