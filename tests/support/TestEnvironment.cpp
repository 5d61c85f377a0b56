#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace vellomark::test {

namespace {

const char* const kHomeVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                      "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR"};

} // namespace

void withoutSessionBusUnlessGiven(const QString& folder)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                QStringLiteral("unix:path=%1/no-session-bus").arg(folder).toLocal8Bit());
    }
}

void pointHomeAt(const QString& root)
{
    const QString config = root + QStringLiteral("/.config");
    const QString data = root + QStringLiteral("/.local/share");
    const QString cache = root + QStringLiteral("/.cache");
    const QString state = root + QStringLiteral("/.local/state");
    const QString runtime = root + QStringLiteral("/run");
    for (const QString& dir : {config, data, cache, state, runtime}) {
        QDir().mkpath(dir);
    }
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qputenv("XDG_CACHE_HOME", cache.toUtf8());
    qputenv("XDG_STATE_HOME", state.toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (const auto& [name, value] : saved_) {
        if (value) {
            qputenv(name.constData(), *value);
        } else {
            qunsetenv(name.constData());
        }
    }
}

void ScopedEnvironment::remember(const char* name)
{
    if (saved_.count(name) == 0) {
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
}

void ScopedEnvironment::set(const char* name, const QString& value)
{
    remember(name);
    qputenv(name, value.toUtf8());
}

void ScopedEnvironment::unset(const char* name)
{
    remember(name);
    qunsetenv(name);
}

ScopedHome::ScopedHome() : dir_(QDir::tempPath() + QStringLiteral("/vellomark-home-XXXXXX"))
{
    for (const char* name : kHomeVariables) {
        environment_.unset(name); // remembers the value to restore; pointHomeAt sets it anew
    }
    pointHomeAt(dir_.path());
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        if (deadline.hasExpired()) {
            return predicate();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace vellomark::test
