#include "Platform/XcbFrontmostApplicationSource.h"

#include "Platform/XcbSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vellomark {

namespace {

// The value of one property, or nothing when the window has none of that type (or is
// gone).
std::optional<QByteArray> propertyValue(xcb_connection_t* connection, xcb_window_t window,
                                        xcb_atom_t property, xcb_atom_t type, quint32 maxLongs)
{
    if (property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    xcb_generic_error_t* error = nullptr;
    const auto reply = takeXcbReply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, property, type, 0, maxLongs), &error),
        error);
    if (!reply || reply->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && reply->type != type)) {
        return std::nullopt;
    }
    const int length = xcb_get_property_value_length(reply.get());
    if (length < 0) {
        return std::nullopt;
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

std::optional<quint32> cardinalValue(const std::optional<QByteArray>& value)
{
    if (!value || value->size() < static_cast<qsizetype>(sizeof(quint32))) {
        return std::nullopt;
    }
    quint32 number = 0;
    std::memcpy(&number, value->constData(), sizeof number);
    return number;
}

} // namespace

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

xcb_atom_t XcbFrontmostApplicationSource::atom(const char* name) const
{
    xcb_generic_error_t* error = nullptr;
    const auto reply = takeXcbReply(
        xcb_intern_atom_reply(connection_,
                              xcb_intern_atom(connection_, 1, static_cast<quint16>(std::strlen(name)), name),
                              &error),
        error);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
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
    const auto active = cardinalValue(
        propertyValue(connection_, screen->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1));
    if (!active) {
        return FrontmostApplicationReading::unknown();
    }
    if (*active == XCB_WINDOW_NONE) {
        return FrontmostApplicationReading::none();
    }
    const xcb_window_t window = *active;

    FrontmostApplication application;
    if (const auto wmClass = propertyValue(connection_, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256)) {
        std::tie(application.wmClassInstance, application.wmClassName) = splitWmClass(*wmClass);
    }
    if (const auto pid =
            cardinalValue(propertyValue(connection_, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1));
        pid && *pid > 0) {
        application.processID = *pid;
        // A process id of another machine (a remote X client) names nothing here.
        const auto machine =
            propertyValue(connection_, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64);
        const QString host = machine ? QString::fromLocal8Bit(machine->constData(),
                                                              qstrnlen(machine->constData(), machine->size()))
                                     : QString();
        if (host.isEmpty() || host == QSysInfo::machineHostName()) {
            application.executableName = executableName(*pid, QStringLiteral("/proc"));
        }
    }
    return FrontmostApplicationReading::of(std::move(application));
}

std::pair<QString, QString> XcbFrontmostApplicationSource::splitWmClass(const QByteArray& value)
{
    const qsizetype end = value.indexOf('\0');
    if (end < 0) {
        return {QString::fromLocal8Bit(value), QString()};
    }
    const QByteArray rest = value.mid(end + 1);
    const qsizetype restEnd = rest.indexOf('\0');
    return {QString::fromLocal8Bit(value.left(end)),
            QString::fromLocal8Bit(restEnd < 0 ? rest : rest.left(restEnd))};
}

std::optional<QString> XcbFrontmostApplicationSource::executableName(qint64 processID,
                                                                     const QString& procRoot)
{
    const QString folder = procRoot + QLatin1Char('/') + QString::number(processID);
    QString target = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
    // An executable replaced while it runs (an update) is reported with this suffix.
    const QLatin1String deleted(" (deleted)");
    if (target.endsWith(deleted)) {
        target.chop(deleted.size());
    }
    if (!target.isEmpty()) {
        return QFileInfo(target).fileName();
    }
    // Another user's process: its command name (at most 15 bytes) is still readable.
    QFile comm(folder + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromLocal8Bit(comm.read(64)).trimmed();
        if (!name.isEmpty()) {
            return name;
        }
    }
    return std::nullopt;
}

} // namespace vellomark
