#pragma once

#include "CalendarImport/Core/CalendarImportMemoryStore.h"
#include "CalendarImport/Core/CalendarImportService.h"
#include "CalendarImport/Core/CalendarImportStep.h"
#include "Core/LocalSettingsStore.h"
#include "Platform/ICalCalendarStore.h"
#include "Today/Core/TodayCalendarImport.h"
#include "UI/LanguageSource.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vellomark {

// Everything the Today list's calendar import needs, built together: the iCalendar store,
// the memory of handled items, the service the Local Calendar toolbar shows and the import
// step the list runs. The list attaches itself once it exists: access questions and the
// pills' access dialog are then shown over its window, and the step's texts go to its
// feedback banner. Until then (and after the list is gone) access questions answer no and
// nothing is said. No question covers the first-start guide or another sheet: one that would
// is held back and asked once the guide is finished or skipped, else at the next refresh.
class LocalCalendarImport : public QObject, public TodayCalendarImport {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<UserDefaults> defaults;
        TaskStore& taskStore;
        const TelemetryClient& telemetry;
        Clock& clock;
        ui::LanguageSource& language;
        // The environment's flight of the next task, for the reason "task_confirmed".
        std::function<QCoro::Task<void>()> scheduleNextFlightReminder;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        // The settings whose onboarding flag tells that the first-start guide is still to be
        // finished or skipped: no access question comes before that, and one held back then
        // is asked as soon as the guide is done. None: there is no guide.
        const LocalSettingsStore* onboarding = nullptr;
    };

    explicit LocalCalendarImport(Dependencies dependencies, QObject* parent = nullptr);

    void attach(QWidget* host, std::function<void(const QString& message)> showFeedback);
    // The Today page's side: it attaches itself; a refresh runs the import step, which
    // says how it went and flies the next task itself, so it reports nothing more.
    void attach(QObject* page, std::function<void(const QString& message)> showFeedback) override;
    const CalendarImportStatus& status() const override { return service_; }
    QCoro::Task<void> refresh(CalendarImportRefreshReason reason, bool showUserFeedback,
                              std::optional<CalendarPrivacyPane> preferredPane) override;

    ICalCalendarStore& store() { return store_; }
    CalendarImportMemoryStore& memory() { return memory_; }
    CalendarImportService& service() { return service_; }
    CalendarImportStep& step() { return *step_; }

private:
    // Shows the access question of `pane`'s source; an answer of yes is kept and fetched at
    // once. False when there is no window to show it in.
    bool openAccessDialog(CalendarPrivacyPane pane);
    // Whether the first-start guide is still to be finished or skipped.
    bool guidePending() const;

    std::shared_ptr<UserDefaults> defaults_;
    ui::LanguageSource& language_;
    ICalCalendarStore store_;
    CalendarImportMemoryStore memory_;
    CalendarImportService service_;
    std::unique_ptr<CalendarImportStep> step_;
    QPointer<QWidget> host_;
    std::function<void(const QString&)> showFeedback_;
    const LocalSettingsStore* onboarding_ = nullptr;
    // A question was held back for the guide: it is asked when the guide is done.
    bool questionHeldForGuide_ = false;
};

} // namespace vellomark
