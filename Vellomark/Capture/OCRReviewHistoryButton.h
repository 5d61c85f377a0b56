#pragma once

#include <QAbstractButton>

namespace vellomark {

// The review sheet's undo and redo control: a bare symbol in a 26 by 30 point frame, dimmed
// while disabled. Its tool tip and accessible name are the label.
class OCRReviewHistoryButton : public QAbstractButton {
    Q_OBJECT
public:
    OCRReviewHistoryButton(const QString& systemImage, QWidget* parent = nullptr);

    QString systemImage() const { return systemImage_; }
    // The tool tip and accessible name.
    void setLabel(const QString& label);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString systemImage_;
};

} // namespace vellomark
