/*
 * Finds Qt's xcb connection and reads window properties over a given one: process id, client
 * machine and class names. Requests are waited for as soon as they are sent, so a caller blocks
 * until the server answers. The window helpers go through xcbPropertyValue, which turns a failed
 * request, an absent property or a wrong type into nothing, and then decode the raw bytes
 * themselves.
 */
#include "Platform/XcbSupport.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>
#include <limits>

namespace vellomark {

xcb_connection_t* applicationXcbConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void xcbRoundTrip(xcb_connection_t* connection)
{
    // The server handles one connection's requests in order, so the answer to this small query
    // shows that the earlier ones are done; its content is not used.
    if (connection != nullptr) {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

xcb_atom_t existingXcbAtom(xcb_connection_t* connection, const char* name)
{
    xcb_generic_error_t* error = nullptr;
    const auto reply = takeXcbReply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, static_cast<quint16>(std::strlen(name)), name),
                              &error),
        error);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<QByteArray> xcbPropertyValue(xcb_connection_t* connection, xcb_window_t window,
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
    // A property of another type still gets a reply, which names the real type but carries no
    // value; without the type test it would pass for an empty property.
    if (!reply || reply->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && reply->type != type)) {
        return std::nullopt;
    }
    const int length = xcb_get_property_value_length(reply.get());
    if (length < 0) {
        return std::nullopt;
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

std::optional<quint32> xcbCardinalValue(const std::optional<QByteArray>& value)
{
    if (!value || value->size() < static_cast<qsizetype>(sizeof(quint32))) {
        return std::nullopt;
    }
    quint32 number = 0;
    // Copied as bytes because the array's data need not be aligned for a quint32.
    std::memcpy(&number, value->constData(), sizeof number);
    return number;
}

std::optional<qint64> xcbWindowProcessID(xcb_connection_t* connection, xcb_window_t window)
{
    const auto pid = xcbCardinalValue(xcbPropertyValue(
        connection, window, existingXcbAtom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 1));
    // A value above 2147483647 does not fit a signed 32-bit process id, so it counts as unset,
    // like 0.
    if (!pid || *pid == 0 || *pid > quint32(std::numeric_limits<qint32>::max())) {
        return std::nullopt;
    }
    return qint64(*pid);
}

bool xcbWindowIsLocal(xcb_connection_t* connection, xcb_window_t window)
{
    const auto machine =
        xcbPropertyValue(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64);
    // Cuts the name at the first NUL, which a client may have stored with it and which would make
    // the comparison below fail.
    const QString host = machine ? QString::fromLocal8Bit(machine->constData(),
                                                          qstrnlen(machine->constData(), machine->size()))
                                 : QString();
    return host.isEmpty() || host == QSysInfo::machineHostName();
}

std::pair<QString, QString> xcbWindowClass(xcb_connection_t* connection, xcb_window_t window)
{
    const auto value = xcbPropertyValue(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    return value ? splitWmClass(*value) : std::pair<QString, QString>();
}

std::pair<QString, QString> splitWmClass(const QByteArray& value)
{
    // For "xterm\0XTerm\0", end is 5 and rest is "XTerm\0", cut at 5 again: xterm and XTerm. Bytes
    // after a second NUL are dropped.
    const qsizetype end = value.indexOf('\0');
    if (end < 0) {
        return {QString::fromLocal8Bit(value), QString()};
    }
    const QByteArray rest = value.mid(end + 1);
    const qsizetype restEnd = rest.indexOf('\0');
    return {QString::fromLocal8Bit(value.left(end)),
            QString::fromLocal8Bit(restEnd < 0 ? rest : rest.left(restEnd))};
}

} // namespace vellomark
