// The entries of the GLib module (see GLibModule): the program that loads it asks for its
// keychain and its GNOME setting by these C names.
#include "Platform/GnomeInterfaceSettings.h"
#include "Platform/KeychainStore.h"

#include <QtGlobal>

// A new keychain for `service`; the caller owns it.
extern "C" Q_DECL_EXPORT vellomark::KeychainStoring* vellomark_keychain(const QString& service,
                                                                        bool promptsAllowed)
{
    return new vellomark::KeychainStore(service, promptsAllowed ? vellomark::KeychainStore::Prompts::Allowed
                                                                : vellomark::KeychainStore::Prompts::Never);
}

// GNOME's animation switch: 1 on, 0 off, -1 not set.
extern "C" Q_DECL_EXPORT int vellomark_gnome_enables_animations()
{
    const std::optional<bool> enabled = vellomark::gnomeEnablesAnimations();
    return enabled ? int(*enabled) : -1;
}
