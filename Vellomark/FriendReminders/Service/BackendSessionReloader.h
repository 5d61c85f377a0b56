#pragma once

#include "Core/Clock.h"
#include "Core/KeychainAuthSessionProvider.h"
#include "Core/PrivacyLogger.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace vellomark {

class FriendReminderStore;

// Keeps the backend session current: reads the keychain's session off the GUI thread at
// start and again every minute. On a change of session the friend data of the old one is
// cleared; after the first read and after a change, the friend data is refreshed when a
// session exists, and `sessionRead` runs (the application starts polling then). One read
// at a time. GUI thread only.
class BackendSessionReloader final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRecheckInterval{60'000};

    BackendSessionReloader(std::shared_ptr<KeychainAuthSessionProvider> provider, FriendReminderStore& store,
                           Clock& clock, PrivacyLogger logger, std::function<void()> sessionRead,
                           QObject* parent = nullptr);

    // Starts a read unless one is running.
    void reload();

private:
    QCoro::Task<void> reloadNow();

    std::shared_ptr<KeychainAuthSessionProvider> provider_;
    FriendReminderStore& store_;
    Clock& clock_;
    PrivacyLogger logger_;
    std::function<void()> sessionRead_;
    bool running_ = false;
    bool everRead_ = false;
    std::unique_ptr<ClockTimer> recheck_;
};

} // namespace vellomark
