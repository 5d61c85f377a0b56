#include "FlightReminders/FlightReminderPanelController.h"

#include <QGuiApplication>

namespace vellomark {

FlightReminderPanelController::FlightReminderPanelController(std::optional<PrivacyLogger> logger,
                                                             Clock& clock)
    : logger_(std::move(logger)), clock_(clock)
{
}

void FlightReminderPanelController::show(const TodoTask& task, const FlightReminderActions& actions,
                                         bool playSound, FlightReminderBannerStyle bannerStyle)
{
    const QDateTime start = clock_.now();
    shown_.reset();
    shown_ = ShownFlight{task, actions, playSound, bannerStyle};
    if (logger_) {
        logger_->info(
            QStringLiteral("flight_panel_ordered_front"),
            {{QStringLiteral("duration_ms"), PrivacyLogValue::numeric(start.msecsTo(clock_.now()))},
             {QStringLiteral("screen_count"), PrivacyLogValue::numeric(QGuiApplication::screens().size())}});
    }
}

void FlightReminderPanelController::closeCurrentPanel()
{
    shown_.reset();
}

} // namespace vellomark
