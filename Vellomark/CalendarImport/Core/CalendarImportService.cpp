/*
 * Reads today's calendar events and due reminders from the store and merges them into the
 * candidate list from which tasks are made. A refresh syncs the access states, asks for access
 * where needed, fetches the day and merges it, and each stage runs only if the one before did not
 * end the refresh. Handled state has two homes: candidateStates_ covers candidates in the list,
 * the memory store also covers keys from earlier runs. The stages are coroutines, so after a
 * co_await the service may be destroyed or stopped, and that is checked before its members are
 * used. Store calls that answer later, and pauses, wait through waits_, which lets stop() end them
 * at once.
 */
#include "CalendarImport/Core/CalendarImportService.h"

#include "BundleInfo.h"
#include "CalendarImport/Core/CalendarCompletionSignal.h"
#include "Core/NotificationHub.h"
#include "Platform/LogSink.h"

#include <QCoreApplication>
#include <QSet>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vellomark {

namespace {

QString boolWord(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The readable name of an error's dynamic type.
QString typeName(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must be released with std::free. When
    // it fails the mangled name is used instead, so the caller still gets a text: refresh() tells
    // a failed fetch from a completed one by whether this text is empty.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
    return QString::fromLatin1(status == 0 && readable ? readable.get() : mangled);
}

// As a set, candidates that share a source key count once, which is what the pending counts in
// refresh() are based on.
QSet<QString> keysOf(const QList<CalendarImportCandidate>& candidates)
{
    QSet<QString> keys;
    for (const CalendarImportCandidate& candidate : candidates) {
        keys.insert(candidate.sourceKey);
    }
    return keys;
}

QString entityWord(CalendarEntityType type)
{
    return type == CalendarEntityType::Event ? QStringLiteral("event") : QStringLiteral("reminder");
}

} // namespace

CalendarImportService::CalendarImportService(CalendarStore& store, CalendarImportMemoryStore& memoryStore,
                                             QTimeZone timeZone, Clock& clock, QObject* parent)
    : CalendarImportStatus(parent), store_(store), memoryStore_(memoryStore), timeZone_(std::move(timeZone)),
      clock_(clock), authorizationState_(stateOf(store.authorizationStatus(CalendarEntityType::Event))),
      reminderAuthorizationState_(stateOf(store.authorizationStatus(CalendarEntityType::Reminder)))
{
    // A termination request cuts the waits short, so a refresh under way does not hold up the quit
    // until the calendars answer.
    NotificationHub::defaultHub().observe(NotificationName::applicationTerminationRequested, this,
                                          [this](const QVariant&) { stop(); });
}

CalendarImportService::~CalendarImportService()
{
    // Whatever still waits returns now, while every member is here, and touches nothing more.
    stop();
}

void CalendarImportService::stop()
{
    waits_.stop();
}

CalendarImportAuthorizationState CalendarImportService::stateOf(CalendarAuthorizationStatus status)
{
    switch (status) {
    case CalendarAuthorizationStatus::NotDetermined:
        return CalendarImportAuthorizationState::NotDetermined;
    case CalendarAuthorizationStatus::FullAccess:
        return CalendarImportAuthorizationState::Granted;
    case CalendarAuthorizationStatus::Restricted:
        return CalendarImportAuthorizationState::Restricted;
    case CalendarAuthorizationStatus::Denied:
    case CalendarAuthorizationStatus::WriteOnly:
        // Write-only access cannot read items, so for an import it is the same as a refusal. Both
        // leave the switch for the return below, which also covers a value outside the
        // enumerators.
        break;
    }
    return CalendarImportAuthorizationState::Denied;
}

QString CalendarImportService::toLogWord(CalendarImportAuthorizationState state)
{
    switch (state) {
    case CalendarImportAuthorizationState::NotDetermined:
        return QStringLiteral("not_determined");
    case CalendarImportAuthorizationState::Granted:
        return QStringLiteral("granted");
    case CalendarImportAuthorizationState::Denied:
        return QStringLiteral("denied");
    case CalendarImportAuthorizationState::Restricted:
        return QStringLiteral("restricted");
    }
    return QStringLiteral("denied");
}

void CalendarImportService::setCandidateState(const QString& sourceKey, CalendarImportCandidateState state)
{
    setCandidateStates({sourceKey}, state);
}

// Only this list's states change here; the caller records the keys in the memory store itself. A
// key that already has a state gets the new one. The signal is sent once after the whole loop, so
// listeners rebuild once per batch and never see half of it.
void CalendarImportService::setCandidateStates(const QStringList& sourceKeys,
                                               CalendarImportCandidateState state)
{
    for (const QString& key : sourceKeys) {
        candidateStates_.insert(key, state);
    }
    emit candidatesChanged();
}

QList<CalendarImportCandidate> CalendarImportService::pendingCandidates() const
{
    QList<CalendarImportCandidate> pending;
    for (const CalendarImportCandidate& candidate : candidates_) {
        // Having an entry at all makes a candidate handled, whether its state is Added or Ignored.
        if (!candidateStates_.contains(candidate.sourceKey)) {
            pending.append(candidate);
        }
    }
    return pending;
}

QCoro::Task<CalendarImportRefreshOutcome> CalendarImportService::refresh(CalendarImportRefreshReason reason)
{
    // The coroutine frame can outlive the service. This pointer lives in the frame and becomes
    // null when the service is destroyed, so it can be tested after each wait without touching a
    // member.
    const QPointer<CalendarImportService> self(this);
    lastRefreshFailed_ = false;
    lastRefreshRequestedAccess_ = false;
    // Here the system's answer is taken as it is. A grant assumed by an earlier refresh falls back
    // to NotDetermined if the system still reports that, so access can be asked for again.
    syncAuthorizationStatesFromSystem(false);
    const QString reasonWord = vellomark::toLogWord(reason);
    log(QStringLiteral("calendar_import_refresh_started reason=%1 event_auth=%2 reminder_auth=%3")
            .arg(reasonWord, toLogWord(authorizationState_), toLogWord(reminderAuthorizationState_)));
    const QString bundleID = QString::fromLatin1(bundle::kIdentifier);
    const QString processName = QCoreApplication::applicationName();
    log(QStringLiteral("calendar_import_runtime_identity bundle_id=%1 process_name=%2")
            .arg(bundleID.isEmpty() ? QStringLiteral("unknown") : bundleID,
                 processName.isEmpty() ? QStringLiteral("unknown") : processName));

    if (waits_.stopped()) {
        co_return CalendarImportRefreshOutcome::stopped();
    }
    auto access = requestAccessIfNeeded(reason);
    co_await std::move(access);
    // The order of the two checks matters: waits_ is a member and may be read only once the
    // service is known to exist.
    if (!self) {
        co_return CalendarImportRefreshOutcome::failed();
    }
    if (waits_.stopped()) {
        co_return CalendarImportRefreshOutcome::stopped();
    }
    // This time a grant just obtained survives a system status that still says NotDetermined; a
    // plain read would undo it and end the refresh with no source allowed.
    syncAuthorizationStatesFromSystem(true);

    const bool eventsGranted = authorizationState_ == CalendarImportAuthorizationState::Granted;
    const bool remindersGranted = reminderAuthorizationState_ == CalendarImportAuthorizationState::Granted;
    // One granted kind is enough to go on; the other is then left out of the fetch.
    if (!eventsGranted && !remindersGranted) {
        const bool undecided = authorizationState_ == CalendarImportAuthorizationState::NotDetermined ||
                               reminderAuthorizationState_ == CalendarImportAuthorizationState::NotDetermined;
        // Only a settled refusal counts as a failed refresh. With events Denied and reminders
        // NotDetermined the flag stays false and the outcome is NeedsUserAction; with both Denied
        // the flag is set and the outcome is PermissionDenied.
        if (!undecided) {
            lastRefreshFailed_ = true;
            emit statusChanged();
        }
        log(QStringLiteral(
                "calendar_import_refresh_skipped reason=%1 status=%2 event_auth=%3 reminder_auth=%4")
                .arg(reasonWord,
                     undecided ? QStringLiteral("needs_user_action") : QStringLiteral("permission_denied"),
                     toLogWord(authorizationState_), toLogWord(reminderAuthorizationState_)));
        co_return undecided ? CalendarImportRefreshOutcome::needsUserAction()
                            : CalendarImportRefreshOutcome::permissionDenied();
    }

    // The count goes up only now, so isRefreshing() is not raised by a refresh that is still
    // waiting for the access answer. Each return below that finds the service alive must bring the
    // count down again.
    setRefreshing(true);
    store_.reset();
    std::optional<QList<CalendarImportCandidate>> read;
    QString failure;
    try {
        auto fetch = fetchTodayCandidates();
        read = co_await std::move(fetch);
    } catch (const std::exception& error) {
        // Only the name is kept here, and no member is touched, because the service may already be
        // gone. The failure is dealt with after the check of `self`.
        failure = typeName(error);
    }
    if (!self) {
        co_return CalendarImportRefreshOutcome::failed();
    }
    // An empty `read` without an error means the fetch was cut off. A stop that came after the
    // fetch had finished also discards the result, so nothing is merged during the quit.
    if (failure.isEmpty() && (!read || waits_.stopped())) {
        // Over without a word: nothing listens any more (this may run in the destructor).
        refreshCount_ = std::max(0, refreshCount_ - 1);
        co_return CalendarImportRefreshOutcome::stopped();
    }
    const QList<CalendarImportCandidate> fetched = read.value_or(QList<CalendarImportCandidate>{});
    // A failed fetch leaves candidates_, fetchedKeys_ and lastRefreshAt_ as they were, so the list
    // from the last successful refresh stays in use.
    if (!failure.isEmpty()) {
        lastRefreshFailed_ = true;
        log(QStringLiteral("calendar_import_refresh_failed reason=%1 error_type=%2").arg(reasonWord, failure),
            true);
        setRefreshing(false);
        co_return CalendarImportRefreshOutcome::failed();
    }

    // Taken after the fetch and directly before the merge, so keys that an overlapping refresh
    // added meanwhile are not counted as new. With a and b pending before and b and c after,
    // newPending is 1.
    const QSet<QString> pendingBefore = keysOf(pendingCandidates());
    const int skippedHandled = mergeFetchedCandidates(fetched);
    lastRefreshAt_ = clock_.now();
    const QSet<QString> pendingAfter = keysOf(pendingCandidates());
    int newPending = 0;
    for (const QString& key : pendingAfter) {
        newPending += pendingBefore.contains(key) ? 0 : 1;
    }
    // The call with three arguments fills %1 to %3, and each later arg() fills the lowest number
    // left, so the counts must follow in the order of %4, %5 and %6.
    log(QStringLiteral("calendar_import_refresh_completed reason=%1 event_auth=%2 reminder_auth=%3 "
                       "fetched_candidates=%4 pending_candidates=%5 skipped_handled=%6")
            .arg(reasonWord, toLogWord(authorizationState_), toLogWord(reminderAuthorizationState_))
            .arg(fetched.size())
            .arg(pendingAfter.size())
            .arg(skippedHandled));
    const bool notAllGranted = authorizationState_ != CalendarImportAuthorizationState::Granted ||
                               reminderAuthorizationState_ != CalendarImportAuthorizationState::Granted;
    // Comes after the merge and the new refresh time, so a listener to statusChanged that sees
    // refreshing end also finds the results in place.
    setRefreshing(false);
    co_return CalendarImportRefreshOutcome::success(newPending, notAllGranted);
}

void CalendarImportService::syncAuthorizationStatesFromSystem(bool preserveOptimisticGrant)
{
    auto synced = [&](CalendarImportAuthorizationState current, CalendarEntityType type) {
        const CalendarAuthorizationStatus status = store_.authorizationStatus(type);
        // Only one combination is held back: a held Granted against a system NotDetermined. A held
        // Granted against Denied becomes Denied, and a held Denied against NotDetermined becomes
        // NotDetermined.
        if (preserveOptimisticGrant && current == CalendarImportAuthorizationState::Granted &&
            status == CalendarAuthorizationStatus::NotDetermined) {
            return current;
        }
        return stateOf(status);
    };
    authorizationState_ = synced(authorizationState_, CalendarEntityType::Event);
    reminderAuthorizationState_ = synced(reminderAuthorizationState_, CalendarEntityType::Reminder);
    emit statusChanged();
}

QCoro::Task<void> CalendarImportService::requestAccessIfNeeded(CalendarImportRefreshReason reason)
{
    const QPointer<CalendarImportService> self(this);
    // One question covers every kind still undecided; refreshes the user did not ask for put
    // at most one question to the user per run.
    QList<CalendarEntityType> undecided;
    for (const CalendarEntityType type : {CalendarEntityType::Event, CalendarEntityType::Reminder}) {
        if ((type == CalendarEntityType::Event ? authorizationState_ : reminderAuthorizationState_) ==
            CalendarImportAuthorizationState::NotDetermined) {
            undecided.append(type);
        }
    }
    // A manual refresh may ask each time something is undecided; other reasons may do so only
    // until a question has been put.
    if (!undecided.isEmpty() && (reason == CalendarImportRefreshReason::Manual || !askedThisRun_)) {
        lastRefreshRequestedAccess_ = true;
        // Only the first undecided kind is passed to the store, and its answer is used for all of
        // them. With both undecided the request names Event, and the loop below then resolves
        // Event and Reminder in turn.
        auto request = requestFullAccess(undecided.first());
        const AccessResult result = co_await std::move(request);
        if (!self || waits_.stopped()) {
            co_return;
        }
        // Once set, this stays set. A request that the store reports as not having asked leaves it
        // unchanged, so a later automatic refresh may still try.
        askedThisRun_ = askedThisRun_ || result.asked;
        for (const CalendarEntityType type : undecided) {
            // Only a grant can be ahead of the status it changes; anything else is read as it is.
            CalendarImportAuthorizationState resolved = stateOf(store_.authorizationStatus(type));
            if (result.granted) {
                // The system status can lag behind the answer, so after a grant it is polled. This
                // wait happens once per kind, hence the new check of the service and the stop
                // inside the loop.
                auto resolve = resolvedAuthorizationState(type, result.granted);
                resolved = co_await std::move(resolve);
                if (!self || waits_.stopped()) {
                    co_return;
                }
            }
            (type == CalendarEntityType::Event ? authorizationState_ : reminderAuthorizationState_) =
                resolved;
            emit statusChanged();
            log(QStringLiteral("calendar_import_access_request_completed reason=%1 entity=%2 granted=%3 "
                               "error_type=%4 resolved_auth=%5")
                    .arg(vellomark::toLogWord(reason), entityWord(type), boolWord(result.granted),
                         result.errorType, toLogWord(resolved)));
        }
    }
    // The held states are logged next to the system's own, which shows when a grant is being
    // assumed ahead of the system status.
    log(QStringLiteral("calendar_import_access_checked reason=%1 event_auth=%2 reminder_auth=%3 "
                       "system_event_auth=%4 system_reminder_auth=%5")
            .arg(vellomark::toLogWord(reason), toLogWord(authorizationState_),
                 toLogWord(reminderAuthorizationState_),
                 toLogWord(stateOf(store_.authorizationStatus(CalendarEntityType::Event))),
                 toLogWord(stateOf(store_.authorizationStatus(CalendarEntityType::Reminder)))));
}

QCoro::Task<CalendarImportService::AccessResult>
CalendarImportService::requestFullAccess(CalendarEntityType type)
{
    // The callback below captures the store and the kind, not the service, so starting the request
    // does not depend on `this`.
    CalendarStore* store = &store_;
    auto request = CalendarCompletionSignal::await<CalendarAccessResult>(
        waits_, [store, type](std::function<void(CalendarAccessResult)> done) {
            store->requestFullAccess(type, std::move(done));
        });
    const std::optional<CalendarAccessResult> result = co_await std::move(request);
    // No value means the wait was ended before the store answered. It is reported as not asked, so
    // it does not use up the one automatic question.
    if (!result) {
        co_return AccessResult{false, QStringLiteral("stopped"), false};
    }
    co_return AccessResult{result->granted, result->errorType.value_or(QStringLiteral("none")),
                           result->asked};
}

QCoro::Task<CalendarImportAuthorizationState>
CalendarImportService::resolvedAuthorizationState(CalendarEntityType type, bool optimisticGrant)
{
    const QPointer<CalendarImportService> self(this);
    // Reads first and pauses afterwards, so a status that is already decided returns without
    // delay. Five reads have four pauses of 120 ms between them, about 480 ms in all, before the
    // poll gives up.
    for (int read = 1;; ++read) {
        const CalendarAuthorizationStatus status = store_.authorizationStatus(type);
        if (status != CalendarAuthorizationStatus::NotDetermined) {
            co_return stateOf(status);
        }
        if (read == kAccessPollReads) {
            // The system never caught up within the poll, so the answer to the request decides: a
            // grant is trusted for now, anything else stays undecided.
            co_return optimisticGrant ? CalendarImportAuthorizationState::Granted
                                      : CalendarImportAuthorizationState::NotDetermined;
        }
        auto pause = CalendarCompletionSignal::wait(waits_, clock_, kAccessPollInterval);
        const bool waited = co_await std::move(pause);
        // After a stop or the end of the service this value has no effect: the caller makes both
        // checks itself and returns before storing it.
        if (!waited || !self) {
            co_return CalendarImportAuthorizationState::NotDetermined;
        }
    }
}

QCoro::Task<std::optional<QList<CalendarImportCandidate>>> CalendarImportService::fetchTodayCandidates()
{
    const QPointer<CalendarImportService> self(this);
    const QDate today = clock_.now().toTimeZone(timeZone_).date();
    const QDateTime start = today.startOfDay(timeZone_).toUTC();
    // The end is the start of the next local day, not the start plus 24 hours, because a day with
    // a clock change can last 23 or 25 hours. In a UTC+8 zone, 2 March runs from 1 March 16:00 UTC
    // to 2 March 16:00 UTC.
    const QDateTime end = today.addDays(1).startOfDay(timeZone_).toUTC();
    // Without valid bounds the answer is an empty list, not nullopt, since refresh() treats
    // nullopt as a stop.
    if (!start.isValid() || !end.isValid()) {
        co_return QList<CalendarImportCandidate>{};
    }
    fetchedDayStart_ = start;
    // The calendars are read away from the GUI thread; both queries below answer from that.
    CalendarStore* store = &store_;
    auto prefetch =
        CalendarCompletionSignal::await<bool>(waits_, [store, start, end](std::function<void(bool)> done) {
            // The prefetch reports completion without a value; `true` only marks that it answered,
            // as opposed to the empty optional of a wait that was cut off.
            store->prefetch(start, end, [done = std::move(done)] { done(true); });
        });
    const std::optional<bool> prefetched = co_await std::move(prefetch);
    if (!prefetched || !self) {
        co_return std::nullopt;
    }
    QList<CalendarImportCandidate> events;
    if (authorizationState_ == CalendarImportAuthorizationState::Granted) {
        for (const CalendarEvent& event : store_.events(start, end)) {
            // Cancelled events are left out before conversion, and an event that fromEvent() gives
            // no candidate for is dropped as well.
            if (event.isCancelled) {
                continue;
            }
            if (auto candidate = CalendarImportCandidate::fromEvent(event)) {
                events.append(std::move(*candidate));
            }
        }
    }
    QList<CalendarImportCandidate> reminders;
    if (reminderAuthorizationState_ == CalendarImportAuthorizationState::Granted) {
        using Reminders = std::optional<std::vector<CalendarReminder>>;
        auto fetch = CalendarCompletionSignal::await<Reminders>(
            waits_, [store, start, end](std::function<void(Reminders)> done) {
                store->fetchIncompleteReminders(start, end, std::move(done));
            });
        const std::optional<Reminders> fetched = co_await std::move(fetch);
        // Two levels of optional mean different things. An empty outer one is a stop and ends the
        // fetch; an empty inner one is an answer without a list, which the loop below treats as no
        // reminders.
        if (!fetched || !self) {
            co_return std::nullopt;
        }
        for (const CalendarReminder& reminder : fetched->value_or(std::vector<CalendarReminder>{})) {
            if (auto candidate = CalendarImportCandidate::fromReminder(reminder, timeZone_)) {
                reminders.append(std::move(*candidate));
            }
        }
    }
    // Both counts are taken after filtering, so cancelled events and items without a candidate are
    // not in them.
    log(QStringLiteral("calendar_import_fetch_counts raw_event_count=%1 raw_reminder_count=%2")
            .arg(events.size())
            .arg(reminders.size()));
    QList<CalendarImportCandidate> all = events + reminders;
    CalendarImportCandidate::sort(all);
    co_return all;
}

// Builds the new list from handled candidates already held plus fetched ones not handled before;
// old pending ones stay only if fetched again. Say A is handled and B pending, and the fetch
// returns A, B, C and D, with D in the memory store. The list becomes A, B, C, `added` is 2, and
// the result is 4 - 2 = 2 skipped: A and D.
int CalendarImportService::mergeFetchedCandidates(const QList<CalendarImportCandidate>& fetched)
{
    QList<CalendarImportCandidate> merged;
    QSet<QString> keptKeys;
    for (const CalendarImportCandidate& candidate : candidates_) {
        if (candidateStates_.contains(candidate.sourceKey)) {
            merged.append(candidate);
            keptKeys.insert(candidate.sourceKey);
        }
    }
    int added = 0;
    for (const CalendarImportCandidate& candidate : fetched) {
        if (!keptKeys.contains(candidate.sourceKey) && !memoryStore_.states.contains(candidate.sourceKey)) {
            merged.append(candidate);
            ++added;
        }
    }
    QHash<QString, CalendarImportCandidateState> states;
    for (const QString& key : keptKeys) {
        // The memory store may no longer have a kept key, for example after past items were
        // forgotten. The candidate still needs some state, or it would turn pending again, so
        // Ignored fills the gap.
        states.insert(key, memoryStore_.states.value(key, CalendarImportCandidateState::Ignored));
    }
    fetchedKeys_ = keysOf(fetched);
    CalendarImportCandidate::sort(merged);
    // The list and its states are replaced together before the signal, so a listener calling
    // pendingCandidates() never compares new candidates with old states.
    candidates_ = std::move(merged);
    candidateStates_ = std::move(states);
    emit candidatesChanged();
    return static_cast<int>(fetched.size()) - added;
}

void CalendarImportService::setRefreshing(bool refreshing)
{
    // A count rather than a flag, because refreshes can overlap: two of them take it from 0 to 2,
    // and isRefreshing() stays true until the second one ends. The lower bound keeps it from going
    // negative.
    refreshCount_ = std::max(0, refreshCount_ + (refreshing ? 1 : -1));
    emit statusChanged();
}

void CalendarImportService::log(const QString& line, bool isError) const
{
    LogSink::current().write(isError ? LogLevel::Error : LogLevel::Info,
                             QString::fromLatin1(bundle::kIdentifier), QStringLiteral("calendar-import"),
                             line);
}

} // namespace vellomark
