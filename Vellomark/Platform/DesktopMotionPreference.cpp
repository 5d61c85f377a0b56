/*
 * Collects what each desktop source says about animations and leaves the verdict to
 * reducedMotionFrom. The XSETTINGS lookup is a chain: the screen's selection leads to its owner
 * window, that window to a property, and the property to a named integer. A break anywhere in the
 * chain gives nothing, which stays distinct from "off".
 */
#include "Platform/DesktopMotionPreference.h"

#include "Platform/GLibModule.h"
#include "Platform/MotionPreference.h"
#include "Platform/XSettings.h"
#include "Platform/XcbSupport.h"

#include <QGuiApplication>

namespace vellomark {
namespace {

// A settings list is a few kilobytes; this is far beyond any real one.
constexpr quint32 kMaxSettingsLongs = 64 * 1024;

} // namespace

std::optional<bool> xsettingsEnableAnimations(xcb_connection_t* connection, int screen)
{
    if (!connection || xcb_connection_has_error(connection) || screen < 0) {
        return std::nullopt;
    }
    // For screen 0 the name is "_XSETTINGS_S0". The settings manager of a screen owns this
    // selection, so its owner is the window to read.
    const QByteArray selectionName = "_XSETTINGS_S" + QByteArray::number(screen);
    const xcb_atom_t selection = existingXcbAtom(connection, selectionName.constData());
    const xcb_atom_t property = existingXcbAtom(connection, "_XSETTINGS_SETTINGS");
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    xcb_generic_error_t* error = nullptr;
    const auto owner = takeXcbReply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), &error),
        error);
    if (!owner || owner->owner == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    // The atom is passed twice because the property's type carries the same name as the property
    // itself.
    const std::optional<QByteArray> settings =
        xcbPropertyValue(connection, owner->owner, property, property, kMaxSettingsLongs);
    if (!settings) {
        return std::nullopt;
    }
    // 0 means off and any other integer on; a missing entry stays nothing and is not turned into
    // false.
    const std::optional<qint32> enabled = xsettingsInteger(*settings, "Gtk/EnableAnimations");
    return enabled ? std::optional<bool>(*enabled != 0) : std::nullopt;
}

bool desktopPrefersReducedMotion()
{
    std::optional<bool> xsettings;
    // Under another platform plugin the value stays empty and the remaining three sources decide.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        xsettings = xsettingsEnableAnimations(applicationXcbConnection(), 0);
    }
    return reducedMotionFrom({xsettings, GLibModule::gnomeEnablesAnimations(), kdeEnablesAnimations(),
                              gtkSettingsEnableAnimations()});
}

} // namespace vellomark
