#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace vellomark {

// The names of the application's in-process notifications, each "Vellomark." followed by
// the constant's name.
namespace NotificationName {
inline const QString openTodayList = QStringLiteral("Vellomark.openTodayList");
inline const QString openDiagnostics = QStringLiteral("Vellomark.openDiagnostics");
inline const QString openFriendReminders = QStringLiteral("Vellomark.openFriendReminders");
inline const QString startCapturePipeline = QStringLiteral("Vellomark.startCapturePipeline");
inline const QString muteFlightReminders = QStringLiteral("Vellomark.muteFlightReminders");
inline const QString showOnboardingGuide = QStringLiteral("Vellomark.showOnboardingGuide");
inline const QString openAgentTasks = QStringLiteral("Vellomark.openAgentTasks");
inline const QString requestOpenAgentTasks = QStringLiteral("Vellomark.requestOpenAgentTasks");
inline const QString createTask = QStringLiteral("Vellomark.createTask");
inline const QString applicationTerminationRequested =
    QStringLiteral("Vellomark.applicationTerminationRequested");
} // namespace NotificationName

// The process's notification centre: windows, the status island, the reminders and the
// quit path tell each other what to show by posting a name (and an optional object).
// Observers are called synchronously, on the posting thread (the GUI thread), in the
// order they connected.
class NotificationHub final : public QObject {
    Q_OBJECT

public:
    // The one hub of the process.
    static NotificationHub& defaultHub();

    void post(const QString& name, const QVariant& object = {});

    // Calls `handler` with the object of every later post of `name` while `context`
    // lives. The returned connection removes the observer when disconnected.
    QMetaObject::Connection observe(const QString& name, const QObject* context,
                                    std::function<void(const QVariant& object)> handler);

signals:
    void posted(const QString& name, const QVariant& object);
};

} // namespace vellomark
