#pragma once

#include "Core/AgentRun.h"

#include <QList>

namespace vellomark {

// Where the agent run store keeps its runs. The store loads every run once, when it is
// built, and writes back each run it changes. Implementations never throw and never
// report a failure: a failed load gives an empty list, a failed save is retried with the
// next one. Called on the GUI thread.
class AgentRunPersistence {
public:
    virtual ~AgentRunPersistence() = default;

    // Every stored run, oldest start first. Rows that cannot be read are left out.
    virtual QList<AgentRun> loadAgentRuns() = 0;
    // Inserts the run, or updates the stored run with the same id.
    virtual void saveAgentRun(const AgentRun& run) = 0;
    // Writes each run in list order, all in one save.
    virtual void saveAgentRuns(const QList<AgentRun>& runs) = 0;
};

} // namespace vellomark
