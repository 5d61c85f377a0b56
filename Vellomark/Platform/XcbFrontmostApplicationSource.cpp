/*
 * Asks the X server for the active window, then builds a reading from that window's class and
 * process. Nothing is kept between calls but the borrowed connection, so each reading reflects the
 * server's state at that moment. A failed connection, a missing screen or an unreadable property
 * ends the call early as unknown, while a missing process ID only leaves the later fields unset.
 */
#include "Platform/XcbFrontmostApplicationSource.h"

#include "Platform/XcbSupport.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace vellomark {

std::unique_ptr<FrontmostApplicationSource> FrontmostApplicationSource::createForApplication()
{
    xcb_connection_t* connection = applicationXcbConnection();
    if (!connection) {
        return std::make_unique<UnknownFrontmostApplicationSource>();
    }
    return std::make_unique<XcbFrontmostApplicationSource>(connection);
}

XcbFrontmostApplicationSource::XcbFrontmostApplicationSource(xcb_connection_t* connection)
    : connection_(connection)
{
}

FrontmostApplicationReading XcbFrontmostApplicationSource::frontmostApplication() const
{
    if (!connection_ || xcb_connection_has_error(connection_)) {
        return FrontmostApplicationReading::unknown();
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    if (!screen) {
        return FrontmostApplicationReading::unknown();
    }
    const auto active = xcbCardinalValue(xcbPropertyValue(
        connection_, screen->root, existingXcbAtom(connection_, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1));
    if (!active) {
        return FrontmostApplicationReading::unknown();
    }
    // The property exists but names no window, which is a definite answer and must stay apart from
    // the unknown returned above.
    if (*active == XCB_WINDOW_NONE) {
        return FrontmostApplicationReading::none();
    }
    const xcb_window_t window = *active;

    FrontmostApplication application;
    std::tie(application.wmClassInstance, application.wmClassName) = xcbWindowClass(connection_, window);
    if (const auto pid = xcbWindowProcessID(connection_, window)) {
        application.processID = *pid;
        // A process ID only has meaning on the machine that issued it. For a remote client the
        // number is still reported, but looking it up here could name an unrelated local process.
        if (xcbWindowIsLocal(connection_, window)) {
            application.executableName = executableName(*pid, QStringLiteral("/proc"));
        }
    }
    return FrontmostApplicationReading::of(std::move(application));
}

std::pair<QString, QString> XcbFrontmostApplicationSource::splitWmClass(const QByteArray& value)
{
    // The qualification selects the namespace function; unqualified, the name would find this
    // member and recurse.
    return ::vellomark::splitWmClass(value);
}

std::optional<QString> XcbFrontmostApplicationSource::executableName(qint64 processID,
                                                                     const QString& procRoot)
{
    const QString folder = procRoot + QLatin1Char('/') + QString::number(processID);
    QString target = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
    // An executable replaced while it runs (an update) is reported with this suffix.
    const QLatin1String deleted(" (deleted)");
    // With process 42 under "/proc", a link target of "/usr/bin/foo (deleted)" is cut to
    // "/usr/bin/foo" and returned as "foo".
    if (target.endsWith(deleted)) {
        target.chop(deleted.size());
    }
    if (!target.isEmpty()) {
        return QFileInfo(target).fileName();
    }
    // Another user's process: its command name (at most 15 bytes) is still readable.
    QFile comm(folder + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly)) {
        // Trimming removes the newline that the kernel puts after the name.
        const QString name = QString::fromLocal8Bit(comm.read(64)).trimmed();
        if (!name.isEmpty()) {
            return name;
        }
    }
    return std::nullopt;
}

} // namespace vellomark
