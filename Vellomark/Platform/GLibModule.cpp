/*
 * Reaches a separately loaded library through two C functions looked up by name. Both uses go
 * through entries(), so the first keychain operation or animation query triggers the lookup, and
 * its outcome is shared from then on. The keychain handed out is a wrapper that merely holds its
 * arguments until it is first used.
 */
#include "Platform/GLibModule.h"

#include "Platform/LoadableModule.h"

#include <mutex>

namespace vellomark {

namespace {

using KeychainEntry = KeychainStoring* (*)(const QString&, bool);
using AnimationsEntry = int (*)();

// The module's entries, resolved once per process (from any thread); null when the module
// cannot be loaded.
struct Entries {
    KeychainEntry keychain = nullptr;
    AnimationsEntry animations = nullptr;
};

const Entries& entries()
{
    // A function-local static is initialised once even when threads race here. Null results are
    // kept too, so a failed load is not tried again. The casts must match the exported signatures
    // by hand, as C names carry no types for the linker to check.
    static const Entries loaded{reinterpret_cast<KeychainEntry>(
                                    LoadableModule::resolve(GLibModule::fileName(), "vellomark_keychain")),
                                reinterpret_cast<AnimationsEntry>(LoadableModule::resolve(
                                    GLibModule::fileName(), "vellomark_gnome_enables_animations"))};
    return loaded;
}

// Forwards to the module's keychain, made on the first operation. Callable from any thread,
// as the module's keychain is.
class ModuleKeychain final : public KeychainStoring {
public:
    ModuleKeychain(QString service, bool promptsAllowed)
        : service_(std::move(service)), promptsAllowed_(promptsAllowed)
    {
    }

    void save(const QString& value, const QString& account) override
    {
        store(kSaveFailure).save(value, account);
    }
    std::optional<QString> load(const QString& account) override { return store(kLoadFailure).load(account); }
    void remove(const QString& account) override { store(kDeleteFailure).remove(account); }

private:
    // The failure text names the calling operation and is used only when there is no keychain to
    // forward to.
    KeychainStoring& store(const QString& failure)
    {
        // Threads arriving together wait until one has made the keychain. A null entry still
        // completes the flag, so every later operation throws; an exception from the entry leaves
        // it open for the next call.
        std::call_once(made_, [this] {
            if (const KeychainEntry entry = entries().keychain) {
                store_.reset(entry(service_, promptsAllowed_));
            }
        });
        if (!store_) {
            throw KeychainUnavailableError(failure);
        }
        return *store_;
    }

    const QString service_;
    const bool promptsAllowed_;
    std::once_flag made_;
    std::unique_ptr<KeychainStoring> store_;
};

} // namespace

std::shared_ptr<KeychainStoring> GLibModule::keychain(const QString& service, bool promptsAllowed)
{
    return std::make_shared<ModuleKeychain>(service, promptsAllowed);
}

std::optional<bool> GLibModule::gnomeEnablesAnimations()
{
    const AnimationsEntry entry = entries().animations;
    // A missing entry is given the module's own "not set" value, -1, so both cases end as nothing.
    const int enabled = entry ? entry() : -1;
    return enabled < 0 ? std::nullopt : std::optional<bool>(enabled != 0);
}

const char* GLibModule::fileName()
{
    return "vellomark-glib.so";
}

} // namespace vellomark
