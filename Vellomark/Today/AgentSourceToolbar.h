#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

class AgentRunStore;
class TaskMetaPill;

// The Agent tab's toolbar: what agent tasks are, how many agent runs are running and, while
// there are any, how many finished runs have unread reminders. Counts are read from the run
// store whenever it changes. It has no actions.
class AgentSourceToolbar : public QWidget {
    Q_OBJECT
public:
    AgentSourceToolbar(const AgentRunStore& runs, ui::LanguageSource& language, QWidget* parent = nullptr);

    TaskMetaPill* runningPill() const { return running_; }
    TaskMetaPill* unreadPill() const { return unread_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    const AgentRunStore& runs_;
    ui::LanguageSource& language_;
    TaskMetaPill* running_ = nullptr;
    TaskMetaPill* unread_ = nullptr;
};

} // namespace vellomark
