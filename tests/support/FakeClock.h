#pragma once

#include "Core/Clock.h"

#include <memory>
#include <vector>

namespace vellomark::test {

// A clock that stands still until the test moves it. Scheduled callbacks run, in due
// order, from advance() when their time has come.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));

    QDateTime now() const override;
    std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds delay,
                                         std::function<void()> callback) override;

    void setNow(const QDateTime& now);
    // Moves time forward, running every callback that falls due on the way (each at its
    // own due time, so a callback sees now() equal to the moment it was due).
    void advance(std::chrono::milliseconds by);
    // Callbacks scheduled and not yet run or cancelled.
    int pendingCount() const;

private:
    struct Pending;
    QDateTime now_;
    std::vector<std::shared_ptr<Pending>> pending_;
    quint64 sequence_ = 0;
};

} // namespace vellomark::test
