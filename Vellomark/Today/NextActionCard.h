#pragma once

#include "Core/TodoTask.h"
#include "Today/RowIconButton.h"
#include "UI/LanguageSource.h"
#include "UI/Shadows.h"
#include "UI/Transition.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

class AgentRunPill;
class AgentRunStore;
class Clock;
class TaskDueSummary;
class TaskPrioritySummary;
class TaskSourcePill;
namespace ui {
class ActivityIndicator;
class DecorationUnderlay;
class TextLabel;
} // namespace ui

// The task the Today list puts first, shown large on a card 86 points high: a circle to
// complete it (in the priority colour, or the danger colour when overdue, with a check mark
// once DONE), its source pill, its title over the agent run pill and the due and priority
// summaries, and Edit and Delete. While a change to the task is in progress the circle is
// disabled and a spinner replaces the buttons. It changes nothing itself: it only calls the
// callbacks.
class NextActionCard : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onComplete;
        std::function<void()> onEdit;
        std::function<void()> onDelete;
    };

    static constexpr int kHeight = 86;
    static constexpr int kHoverAnimationMs = 160;

    NextActionCard(const AgentRunStore& runs, ui::LanguageSource& language, const Clock& clock,
                   Callbacks callbacks, QWidget* parent = nullptr);
    ~NextActionCard() override;

    void setTask(const TodoTask& task, const QDateTime& now, bool isLoading);
    const TodoTask& task() const { return task_; }
    bool isLoading() const { return isLoading_; }
    bool isOverdue() const;
    QColor circleColor() const;
    QColor titleColor() const;
    bool isHovering() const { return hover_.target().value > 0; }

    QAbstractButton* completeButton() const;
    RowIconButton* editButton() const { return edit_; }
    RowIconButton* deleteButton() const { return delete_; }
    ui::TextLabel* titleLabel() const { return title_; }
    TaskDueSummary* dueSummary() const { return due_; }
    TaskPrioritySummary* prioritySummary() const { return priority_; }
    AgentRunPill* agentPill() const { return agent_; }

    // The shadow a card of `size` casts at `hover` (0 resting, 1 hovered), on a layer that
    // reaches past the card as the card's underlay does, to draw over that layer's place.
    static ui::NinePatch shadowLayer(QSize size, qreal hover, qreal dpr);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class CompleteButton;

    static ui::ShadowSpec shadowFor(qreal hover);
    void refresh();
    void paintShadow(QPainter& painter, const QRectF& target) const;

    const AgentRunStore& runs_;
    ui::LanguageSource& language_;
    const Clock& clock_;
    Callbacks callbacks_;
    TodoTask task_;
    QDateTime now_;
    bool isLoading_ = false;
    // Whether a screen reader was last told the task is done.
    bool toldDone_ = false;
    ui::LookTransition<HoverAmount> hover_;

    CompleteButton* complete_ = nullptr;
    TaskSourcePill* source_ = nullptr;
    ui::TextLabel* title_ = nullptr;
    AgentRunPill* agent_ = nullptr;
    TaskDueSummary* due_ = nullptr;
    TaskPrioritySummary* priority_ = nullptr;
    ui::ActivityIndicator* spinner_ = nullptr;
    RowIconButton* edit_ = nullptr;
    RowIconButton* delete_ = nullptr;
    ui::DecorationUnderlay* underlay_ = nullptr;
};

} // namespace vellomark
