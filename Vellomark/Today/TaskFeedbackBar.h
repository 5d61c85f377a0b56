#pragma once

#include "Today/TaskFeedback.h"
#include "UI/LanguageSource.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace vellomark {

namespace ui {
class TextLabel;
}

// The Today page's feedback bar: the current message on one line and, when the message has
// an action, an "Undo" button. Hidden while there is no message.
class TaskFeedbackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 520;

    TaskFeedbackBar(ui::LanguageSource& language, std::function<void()> onUndo, QWidget* parent = nullptr);

    void setFeedback(const std::optional<TaskFeedback>& feedback);
    QString message() const;
    QAbstractButton* undoButton() const { return undo_; }
    // The panel's colour: opaque.
    static QColor fill();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> onUndo_;
    ui::TextLabel* message_ = nullptr;
    QAbstractButton* undo_ = nullptr;
};

} // namespace vellomark
