/*
 * Fits the page content edge to edge into this widget and sorts the given services into what the
 * content and its records panel need; the store must not be null, since it is dereferenced here.
 */
#include "FriendReminders/UI/FriendRemindersView.h"

#include "Core/Clock.h"
#include "FriendReminders/UI/FriendReminderRecordsPanel.h"
#include "FriendReminders/UI/FriendRemindersContent.h"

#include <QVBoxLayout>

namespace vellomark {

FriendRemindersView::FriendRemindersView(FriendRemindersServices services, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("friendRemindersView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With no clock given, the shared system clock is used, and the records services and the
    // content both get that same one.
    Clock& clock = services.clock ? *services.clock : SystemClock::shared();
    FriendRecordsServices records;
    records.task = {services.taskStore, services.telemetry, &clock,
                    std::move(services.scheduleFlightReminder)};
    records.scheduleFriendReminderFlight = std::move(services.scheduleFriendReminderFlight);
    content_ =
        new FriendRemindersContent(*services.store, services.taskStore, clock, this, std::move(records));
    layout->addWidget(content_);
}

} // namespace vellomark
