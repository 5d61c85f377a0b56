/*
 * Runs a repeating cycle: read the session on a worker thread, arm the next read, then decide from
 * the result whether to clear, refresh and notify. running_ covers the keychain read alone, so the
 * next read does not wait for a slow refresh.
 */
#include "FriendReminders/Service/BackendSessionReloader.h"

#include "Core/BackgroundWork.h"
#include "Core/DetachedTask.h"
#include "FriendReminders/Service/FriendReminderStore.h"

#include <QCoroFuture>
#include <QPointer>

namespace vellomark {

BackendSessionReloader::BackendSessionReloader(std::shared_ptr<KeychainAuthSessionProvider> provider,
                                               FriendReminderStore& store, Clock& clock, PrivacyLogger logger,
                                               std::function<void()> sessionRead, QObject* parent)
    : QObject(parent), provider_(std::move(provider)), store_(store), clock_(clock),
      logger_(std::move(logger)), sessionRead_(std::move(sessionRead))
{
}

void BackendSessionReloader::reload()
{
    if (running_) {
        return;
    }
    running_ = true;
    startDetached(reloadNow(), "backend_session_reload_task_failed");
}

QCoro::Task<void> BackendSessionReloader::reloadNow()
{
    QPointer<BackendSessionReloader> self(this);
    // The worker's lambda holds this copy, so the provider stays alive even if the reloader is
    // destroyed during the read.
    std::shared_ptr<KeychainAuthSessionProvider> provider = provider_;
    // The keychain may block (a slow bus, an unlock prompt): read it on a worker thread.
    QFuture<bool> reading = runInBackground([provider] { return provider->reload(); });
    const bool changed = co_await reading;
    if (!self) {
        co_return;
    }
    running_ = false;
    // Armed before the early return below, so an unchanged session is still read again a minute
    // later.
    recheck_ = clock_.schedule(kRecheckInterval, [self] {
        if (self) {
            self->reload();
        }
    });
    const bool firstRead = !everRead_;
    everRead_ = true;
    // The first read goes on even when nothing changed, so sessionRead_ also runs at start without
    // a session.
    if (!changed && !firstRead) {
        co_return;
    }
    if (changed && !firstRead) {
        // Another account's data must not stay on the page, nor arrive late.
        store_.clearForSignOut();
        logger_.info(QStringLiteral("backend_session_changed"));
    }
    if (provider_->currentSession()) {
        auto refresh = store_.refreshAll();
        co_await std::move(refresh);
        if (!self) {
            co_return;
        }
    }
    if (sessionRead_) {
        sessionRead_();
    }
}

} // namespace vellomark
