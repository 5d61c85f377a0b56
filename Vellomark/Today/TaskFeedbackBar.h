#pragma once

#include "Today/Core/TaskFeedback.h"
#include "UI/LanguageSource.h"

#include <QPointer>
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
//
// A screen reader hears each message as a notification when it appears, the Undo button
// inside it. The keyboard reaches Undo in one step: while a message with Undo shows, Tab from
// the control the keyboard acted from (its origin) comes to Undo first, Shift+Tab goes back
// to the origin, and Tab from Undo goes on from the origin as it would have. When the bar goes
// while Undo has the focus, the focus goes back to the origin.
class TaskFeedbackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 520;

    TaskFeedbackBar(ui::LanguageSource& language, std::function<void()> onUndo, QWidget* parent = nullptr);

    void setFeedback(const std::optional<TaskFeedback>& feedback);
    QString message() const;
    QAbstractButton* undoButton() const { return undo_; }
    // The control the keyboard acted from, until the message goes; null for none.
    void setKeyboardOrigin(QWidget* origin);
    QWidget* keyboardOrigin() const { return origin_; }
    // The panel's colour: opaque.
    static QColor fill();

signals:
    // A message appeared, or replaced the one shown: a screen reader was told.
    void announced(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool offersUndo() const;
    void returnFocusToOrigin();

    std::function<void()> onUndo_;
    QPointer<QWidget> origin_;
    bool passingTab_ = false;
    bool cameFromOrigin_ = false;
    ui::TextLabel* message_ = nullptr;
    QAbstractButton* undo_ = nullptr;
};

} // namespace vellomark
