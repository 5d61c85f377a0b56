#pragma once

#include "Core/Clock.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace vellomark {

class FriendReminderStore;

// The friend page's refresh while it is on screen: everything once, then every 8 s the
// pairing state and the latest 10 records. After each pass `onPass` runs (the page keeps
// its recipient selection in step). stop() ends the loop: a running wait ends at once, a
// running request is left to finish and nothing runs after it. Waits run on the injected
// clock. GUI thread only.
class FriendRemindersRefreshLoop final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kInterval{8'000};
    static constexpr qint64 kRecordLimit = 10;

    FriendRemindersRefreshLoop(FriendReminderStore& store, Clock& clock, std::function<void()> onPass,
                               QObject* parent = nullptr);
    ~FriendRemindersRefreshLoop() override;

    // Starts the loop unless one runs.
    void start();
    void stop();
    bool isRunning() const { return static_cast<bool>(run_); }

    // Shared with the running task, which may outlive this object.
    struct Run;

private:
    FriendReminderStore& store_;
    Clock& clock_;
    std::function<void()> onPass_;
    std::shared_ptr<Run> run_;
    // The last run stopped, while its task may still wait for the queued wake.
    std::weak_ptr<Run> stoppedRun_;
};

} // namespace vellomark
