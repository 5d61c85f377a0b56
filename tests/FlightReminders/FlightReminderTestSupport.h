#pragma once

#include "Core/TelemetryClient.h"
#include "Core/TodoTask.h"
#include "FlightReminders/Core/FlightReminderPanelPresenting.h"
#include "support/QtPrinters.h"
#include "support/RecordingTelemetry.h"

#include <QDateTime>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace vellomark {

inline void PrintTo(const ReminderScheduleOutcome& outcome, std::ostream* out)
{
    *out << (outcome.isShown() ? std::string("shown")
                               : "skipped(" + toRaw(*outcome.skipReason()).toStdString() + ")");
}

namespace test {

// What a fake panel was asked to do, shared with the test after the panel was handed
// over.
struct PanelRecord {
    struct Show {
        TodoTask task;
        FlightReminderActions actions;
        bool playSound = false;
        FlightReminderBannerStyle bannerStyle = FlightReminderBannerStyle::Normal;
    };
    std::vector<Show> shows;
    int closes = 0;
    // The flight on the screen: the index into `shows`, or -1.
    int onScreen = -1;
};

class FakeFlightReminderPanel final : public FlightReminderPanelPresenting {
public:
    explicit FakeFlightReminderPanel(std::shared_ptr<PanelRecord> record) : record_(std::move(record)) {}

    void show(const TodoTask& task, const FlightReminderActions& actions, bool playSound,
              FlightReminderBannerStyle bannerStyle) override
    {
        record_->shows.push_back({task, actions, playSound, bannerStyle});
        record_->onScreen = static_cast<int>(record_->shows.size()) - 1;
    }
    void closeCurrentPanel() override
    {
        ++record_->closes;
        record_->onScreen = -1;
    }

private:
    std::shared_ptr<PanelRecord> record_;
};

inline QDateTime flightTime(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute, second), Qt::UTC);
}

// A MEDIUM TODO task created and changed at `createdAt`, due at `dueAt`.
inline TodoTask dueTask(const QString& title, std::optional<QDateTime> dueAt, const QDateTime& createdAt,
                        const std::function<void(TodoTask&)>& tweak = {})
{
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = title;
    task.dueAt = std::move(dueAt);
    task.createdAt = createdAt;
    task.updatedAt = createdAt;
    if (tweak) {
        tweak(task);
    }
    return task;
}

} // namespace test
} // namespace vellomark
