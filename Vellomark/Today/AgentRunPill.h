#pragma once

#include "Core/AgentRun.h"
#include "Core/AppCopy.h"
#include "Today/TaskMetaPill.h"

#include <QDateTime>
#include <QUuid>

#include <optional>

namespace vellomark {

class AgentRunStore;
namespace ui {
class LanguageSource;
}

// The agent turn linked to a task: which agent, how long it has run or how it ended, with a
// warning dot while its reminder is unread. Hidden (taking no space) when no run is linked.
class AgentRunPill : public TaskMetaPill {
    Q_OBJECT
public:
    AgentRunPill(const AgentRunStore& runs, ui::LanguageSource& language, const QUuid& taskID,
                 const QDateTime& now, QWidget* parent = nullptr);

    void setTask(const QUuid& taskID, const QDateTime& now);

    using TaskMetaPill::look;
    static QString label(const AgentRun& run, const QDateTime& now, const AppCopy& copy);
    static QColor foreground(const AgentRun& run);
    // The look for the first run of `runs` linked to `taskID`, or nothing.
    static std::optional<Look> look(const AgentRunStore& runs, const QUuid& taskID, const QDateTime& now,
                                    const AppCopy& copy);
    static Look look(const AgentRun& run, const QDateTime& now, const AppCopy& copy);

private:
    void reload();

    const AgentRunStore& runs_;
    ui::LanguageSource& language_;
    QUuid taskID_;
    QDateTime now_;
};

} // namespace vellomark
