#pragma once

#include "Platform/KeychainStoring.h"

#include <QString>

#include <memory>
#include <optional>

namespace vellomark {

// The clients of the Secret Service (libsecret) and of GSettings (GIO) are a module of their
// own: the two bring GIO, GObject and half a dozen system libraries, and loading them with
// the program would cost every start-up several milliseconds that the first frame waits for.
// Neither is needed for that frame: the keychain is read on a worker thread and the desktop's
// animation setting when something first moves. The module is loaded on the first call that
// needs it and stays loaded.
class GLibModule {
public:
    // The keychain (see KeychainStore) for `service`, never or sometimes asking the user to
    // create or unlock a keyring. Loads the module on its first operation, not here; when the
    // module cannot be loaded, every operation is a KeychainUnavailableError.
    static std::shared_ptr<KeychainStoring> keychain(const QString& service, bool promptsAllowed);
    // GNOME's animation switch (see gnomeEnablesAnimations); nothing when the module cannot
    // be loaded.
    static std::optional<bool> gnomeEnablesAnimations();

    // The module's file name, looked for as every module is (see LoadableModule).
    static const char* fileName();
};

} // namespace vellomark
