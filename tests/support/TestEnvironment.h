#pragma once

#include "support/Waits.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace vellomark::test {

// Points HOME and the XDG base folders (config, data, cache, state, runtime) at
// subfolders of `root`, creating them.
void pointHomeAt(const QString& root);

// Without a session bus, libdbus starts one on demand (dbus-launch, forked from the bus
// thread of a process with other threads running), which can hang the child under the
// sanitizers' allocator, and with it the process that asked. Unless the machine's bus is
// given, points DBUS_SESSION_BUS_ADDRESS at a socket in `folder` that is never made, so this
// process and every process it starts find no bus. A test that needs a bus starts its own.
void withoutSessionBusUnlessGiven(const QString& folder);

// Sets environment variables for the lifetime of the object and restores the
// previous values (or their absence) afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const char* name, const QString& value);
    void unset(const char* name);

private:
    void remember(const char* name);
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

// A fresh temporary HOME with its XDG folders for one scope; the previous environment
// is restored when it ends.
class ScopedHome {
public:
    ScopedHome();
    QString path() const { return dir_.path(); }
    QString configHome() const { return path() + QStringLiteral("/.config"); }
    QString dataHome() const { return path() + QStringLiteral("/.local/share"); }
    QString runtimeDir() const { return path() + QStringLiteral("/run"); }

private:
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
};

// Base fixture: each test runs with its own temporary HOME and XDG folders.
class IsolatedHomeTest : public ::testing::Test {
protected:
    const ScopedHome& home() const { return home_; }

private:
    ScopedHome home_;
};

// Processes Qt events until `predicate` holds or `timeoutMs` passes; returns the predicate.
// The bound is for hangs: never use a wait to let time pass.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = kGenerousWaitMs);

} // namespace vellomark::test
