#pragma once

#include <QWidget>

class QTimer;

namespace vellomark {

namespace ui {
class TextLabel;
}

// What the floating panel shows while the region's text is read: a spinning indicator above
// the message, on plain white. The message is chosen by the caller and does not follow later
// language changes.
class FloatingCaptureProgressView : public QWidget {
    Q_OBJECT
public:
    explicit FloatingCaptureProgressView(const QString& message, QWidget* parent = nullptr);

    QString message() const;

private:
    ui::TextLabel* message_ = nullptr;
};

} // namespace vellomark
