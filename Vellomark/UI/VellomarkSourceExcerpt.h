#pragma once

#include <QWidget>

namespace vellomark {

namespace ui {
class TextLabel;
}

// The quoted source of a task: a quote mark, an optional caption and the text (at most three
// lines, the whole text as tool tip), on a light rounded card. Both texts are shown literally
// and as given.
class VellomarkSourceExcerpt : public QWidget {
    Q_OBJECT
public:
    VellomarkSourceExcerpt(const QString& label, const QString& text, QWidget* parent = nullptr);

    QString label() const { return label_; }
    QString text() const { return text_; }
    void setLabel(const QString& label);
    void setText(const QString& text);

    ui::TextLabel* labelView() const { return labelView_; }
    ui::TextLabel* textView() const { return textView_; }
    QWidget* iconView() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QString text_;
    QWidget* icon_ = nullptr;
    ui::TextLabel* labelView_ = nullptr;
    ui::TextLabel* textView_ = nullptr;
};

} // namespace vellomark
