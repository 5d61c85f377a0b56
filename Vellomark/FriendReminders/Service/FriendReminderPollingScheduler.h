#pragma once

#include "Core/Clock.h"
#include "Core/PrivacyLogger.h"
#include "FlightReminders/Core/FlightReminderTypes.h"
#include "FriendReminders/Service/FriendReminderStore.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace vellomark {

// Asks the backend for due friend reminders while a session exists: the first poll at
// once, then 45 s after a successful poll, 90 s after one failed poll and 180 s after two
// or more. Each due delivery that may be shown is handed to the flight bridge in order,
// with a pause of 7.35 s after each. The loop ends by itself when the session is gone,
// and at stop(). Waits run on the injected clock. GUI thread only.
class FriendReminderPollingScheduler final : public QObject {
    Q_OBJECT

public:
    using IsAuthenticated = std::function<bool()>;
    using HandleDelivery = std::function<QCoro::Task<ReminderScheduleOutcome>(const FriendReminderRecord&)>;

    static constexpr std::chrono::milliseconds kBaseInterval{45'000};
    static constexpr std::chrono::milliseconds kMaxInterval{180'000};
    static constexpr std::chrono::milliseconds kCascadeDelay{7'350};
    static constexpr int kMaxCountedFailures = 3;

    FriendReminderPollingScheduler(FriendReminderStore& store, PrivacyLogger logger, Clock& clock,
                                   IsAuthenticated isAuthenticated, HandleDelivery handleDelivery,
                                   QObject* parent = nullptr);
    ~FriendReminderPollingScheduler() override;

    // Starts the loop unless one runs; it polls at once.
    void start();
    // Ends the loop: a running wait or pause ends at once; failures are forgotten.
    void stop();

    bool isRunning() const { return static_cast<bool>(loop_); }
    int consecutiveFailures() const { return consecutiveFailures_; }

    // The wait after a poll that left `failures` failed polls in a row.
    static std::chrono::milliseconds waitAfter(int failures);

private:
    struct Loop;
    class Pause;

    QCoro::Task<void> runLoop(std::shared_ptr<Loop> loop);
    QCoro::Task<bool> pollOnce(std::shared_ptr<Loop> loop);
    void cancel(std::shared_ptr<Loop> loop);

    FriendReminderStore& store_;
    PrivacyLogger logger_;
    Clock& clock_;
    IsAuthenticated isAuthenticated_;
    HandleDelivery handleDelivery_;
    std::shared_ptr<Loop> loop_;
    std::vector<std::weak_ptr<Loop>> loops_;
    int consecutiveFailures_ = 0;
};

} // namespace vellomark
