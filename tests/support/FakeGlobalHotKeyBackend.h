#pragma once

#include "Platform/GlobalHotKeyBackend.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

namespace vellomark::test {

// A global hot-key system in memory. The state lives in a shared object, so a test can
// keep looking at it (and press keys) after the backend has been handed to its owner.
struct FakeHotKeySystem {
    bool handlerAvailable = true;
    // Chords (key code, mask) that "another application" holds.
    std::set<std::pair<quint32, quint32>> takenChords;

    GlobalHotKeyBackend::PressHandler handler;
    int installCount = 0;
    int removeCount = 0;
    int registerCount = 0;
    // Live registrations: identifier -> chord.
    std::map<quint32, std::pair<quint32, quint32>> registrations;

    bool isRegistered(quint32 keyCode, quint32 mask) const
    {
        for (const auto& [identifier, chord] : registrations) {
            if (chord == std::make_pair(keyCode, mask)) {
                return true;
            }
        }
        return false;
    }

    // Presses a chord: the handler hears it when the chord is registered.
    bool press(quint32 keyCode, quint32 mask)
    {
        for (const auto& [identifier, chord] : registrations) {
            if (chord == std::make_pair(keyCode, mask) && handler) {
                handler(identifier);
                return true;
            }
        }
        return false;
    }
};

class FakeGlobalHotKeyBackend final : public GlobalHotKeyBackend {
public:
    explicit FakeGlobalHotKeyBackend(std::shared_ptr<FakeHotKeySystem> system) : system_(std::move(system)) {}

    bool installHandler(PressHandler handler) override
    {
        if (!system_->handlerAvailable) {
            return false;
        }
        ++system_->installCount;
        system_->handler = std::move(handler);
        return true;
    }
    void removeHandler() override
    {
        ++system_->removeCount;
        system_->handler = nullptr;
    }
    bool registerHotKey(quint32 identifier, quint32 keyCode, quint32 modifierMask) override
    {
        if (system_->takenChords.count({keyCode, modifierMask})) {
            return false;
        }
        ++system_->registerCount;
        system_->registrations[identifier] = {keyCode, modifierMask};
        return true;
    }
    void unregisterHotKey(quint32 identifier) override { system_->registrations.erase(identifier); }

private:
    std::shared_ptr<FakeHotKeySystem> system_;
};

} // namespace vellomark::test
