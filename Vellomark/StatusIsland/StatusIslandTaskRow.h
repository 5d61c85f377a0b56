#pragma once

#include "Core/TodoTask.h"
#include "UI/LanguageSource.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QWidget>

#include <functional>

namespace vellomark::ui {
class SymbolButton;
}

namespace vellomark {

// One task of the expanded island: a square complete button, the title with its due time
// below, the priority dot and a snooze button. An overdue task is drawn in red.
class StatusIslandTaskRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 50;

    StatusIslandTaskRow(TodoTask task, QDateTime now, std::function<void()> onComplete,
                        std::function<void()> onSnooze, ui::LanguageSource& language,
                        QWidget* parent = nullptr);

    const TodoTask& task() const { return task_; }
    bool isOverdue() const;
    // The second line ("Overdue" and the due time of day), empty for a task without due date.
    QString dueLine() const;
    QColor dotColor() const;
    QAbstractButton* completeButton() const { return complete_; }
    QAbstractButton* snoozeButton() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLanguage();
    QString dueTime() const;

    TodoTask task_;
    QDateTime now_;
    ui::LanguageSource& language_;
    QAbstractButton* complete_ = nullptr;
    ui::SymbolButton* snooze_ = nullptr;
};

} // namespace vellomark
