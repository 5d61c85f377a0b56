#pragma once

#include <optional>
#include <string>

namespace vellomark {

// GNOME's animation switch, the boolean key enable-animations of the settings schema
// org.gnome.desktop.interface, read through GSettings (dconf on a GNOME desktop). Nothing
// where the schema is not installed or has no such boolean key. Read afresh at every call,
// so a change made while the application runs is seen at the next call.
//
// A test names a folder of compiled schemas and a key file to read instead of the system's
// schemas and settings store.
std::optional<bool> gnomeEnablesAnimations(const std::string& schemaFolder = {},
                                           const std::string& keyFile = {});

} // namespace vellomark
