#pragma once

#include <QString>

namespace vellomark {

// The bridge test: whether a connection to the agent socket completes in time.
class AgentBridgeProbe {
public:
    AgentBridgeProbe() = delete;

    // Connects without sending anything (the server reads an empty message and ignores
    // it). Waits at least 1 ms for a pending connection, however small the time-out.
    static bool canConnect(const QString& socketPath, int timeoutMilliseconds);
};

} // namespace vellomark
