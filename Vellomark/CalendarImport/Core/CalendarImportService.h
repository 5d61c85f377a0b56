#pragma once

#include "CalendarImport/Core/CalendarCompletionSignal.h"
#include "CalendarImport/Core/CalendarImportCandidate.h"
#include "CalendarImport/Core/CalendarImportMemoryStore.h"
#include "CalendarImport/Core/CalendarImportRefreshOutcome.h"
#include "Core/Clock.h"
#include "Platform/CalendarStore.h"
#include "Today/Core/CalendarImportStatus.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace vellomark {

// Brings today's calendar items into the application: today's events and the incomplete
// reminders due today, as candidates. It asks for access where it is still undecided (one
// question for both kinds; an automatic refresh asks only when no question was put to the
// user yet in this run, a manual one whenever access is undecided),
// fetches the day (midnight to midnight in its time zone), keeps the candidates in order
// with the states of those already handled, and reports each refresh as an outcome. It
// creates no tasks: the Today list's import step takes the pending candidates and marks
// them handled here and in the memory store.
//
// Refreshes may overlap (each merges against the list as it finds it); `isRefreshing` is
// true while any of them is fetching. Log lines go to the "calendar-import" category with
// public values only (states, reasons, counts). GUI thread only.
class CalendarImportService final : public CalendarImportStatus {
    Q_OBJECT
public:
    // Reads of the system status after an access request, and the wait between two.
    static constexpr int kAccessPollReads = 5;
    static constexpr std::chrono::milliseconds kAccessPollInterval{120};

    CalendarImportService(CalendarStore& store, CalendarImportMemoryStore& memoryStore,
                          QTimeZone timeZone = QTimeZone::systemTimeZone(),
                          Clock& clock = SystemClock::shared(), QObject* parent = nullptr);
    ~CalendarImportService() override;

    CalendarImportAuthorizationState authorizationState() const override { return authorizationState_; }
    CalendarImportAuthorizationState reminderAuthorizationState() const override
    {
        return reminderAuthorizationState_;
    }
    bool isRefreshing() const override { return refreshCount_ > 0; }
    std::optional<QDateTime> lastRefreshAt() const override { return lastRefreshAt_; }
    std::vector<CalendarSkippedSource> skippedCalendars() const override { return store_.skippedSources(); }
    bool lastRefreshFailed() const { return lastRefreshFailed_; }
    // Whether the last refresh asked the store for access (its question was put, or could
    // not be).
    bool lastRefreshRequestedAccess() const { return lastRefreshRequestedAccess_; }

    // In candidate order.
    const QList<CalendarImportCandidate>& candidates() const { return candidates_; }
    const QHash<QString, CalendarImportCandidateState>& candidateStates() const { return candidateStates_; }
    // Marks a candidate handled (the import step does this after handling it).
    void setCandidateState(const QString& sourceKey, CalendarImportCandidateState state);
    // Marks several candidates handled at once (one change).
    void setCandidateStates(const QStringList& sourceKeys, CalendarImportCandidateState state);
    // The keys the last completed fetch returned, and the start of the day it fetched.
    const QSet<QString>& fetchedKeys() const { return fetchedKeys_; }
    std::optional<QDateTime> fetchedDayStart() const { return fetchedDayStart_; }
    // The candidates without a state, in list order.
    QList<CalendarImportCandidate> pendingCandidates() const;

    // Stopped (nothing merged, nothing said) when the application quits before it ends.
    QCoro::Task<CalendarImportRefreshOutcome> refresh(CalendarImportRefreshReason reason);
    // Ends the refresh under way without waiting for the calendars, and every later one at
    // once. The quit does this: a read it cuts off never answers.
    void stop();
    bool isStopped() const { return waits_.stopped(); }

    // The state a system status stands for, and its log word.
    static CalendarImportAuthorizationState stateOf(CalendarAuthorizationStatus status);
    static QString toLogWord(CalendarImportAuthorizationState state);

signals:
    void candidatesChanged();

private:
    struct AccessResult {
        bool granted = false;
        QString errorType;
        bool asked = true;
    };

    void syncAuthorizationStatesFromSystem(bool preserveOptimisticGrant);
    QCoro::Task<void> requestAccessIfNeeded(CalendarImportRefreshReason reason);
    QCoro::Task<AccessResult> requestFullAccess(CalendarEntityType type);
    QCoro::Task<CalendarImportAuthorizationState> resolvedAuthorizationState(CalendarEntityType type,
                                                                             bool optimisticGrant);
    // Throws CalendarStoreError when the calendars cannot be read; nothing when stopped.
    QCoro::Task<std::optional<QList<CalendarImportCandidate>>> fetchTodayCandidates();
    int mergeFetchedCandidates(const QList<CalendarImportCandidate>& fetched);
    void setRefreshing(bool refreshing);
    void log(const QString& line, bool isError = false) const;

    CalendarStore& store_;
    CalendarImportMemoryStore& memoryStore_;
    QTimeZone timeZone_;
    Clock& clock_;

    CalendarImportAuthorizationState authorizationState_;
    CalendarImportAuthorizationState reminderAuthorizationState_;
    QList<CalendarImportCandidate> candidates_;
    QHash<QString, CalendarImportCandidateState> candidateStates_;
    int refreshCount_ = 0;
    std::optional<QDateTime> lastRefreshAt_;
    bool lastRefreshFailed_ = false;
    QSet<QString> fetchedKeys_;
    std::optional<QDateTime> fetchedDayStart_;
    // Whether a question was put to the user since this service began.
    bool askedThisRun_ = false;
    bool lastRefreshRequestedAccess_ = false;
    CalendarCompletionSignal::Waits waits_;
};

} // namespace vellomark
