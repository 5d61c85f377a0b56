#pragma once

#include "Core/AppSettings.h"
#include "Core/Clock.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"
#include "Core/TaskStore.h"

#include <QString>

#include <functional>
#include <optional>

namespace vellomark {

class AgentIntegrationOperations;
class SettingsCommands;

// What the settings window reads and the operations it calls; the application fills it from
// the environment. Settings are read from the store and changed only through `commands`
// (the capture hot key through its own operations).
struct SettingsServices {
    LocalSettingsStore* settingsStore = nullptr;
    TaskStore* taskStore = nullptr;
    PrivacyLogger logger;
    Clock* clock = nullptr;
    // The agents pane's source; without it the pane shows every agent as not installed and
    // offers nothing.
    AgentIntegrationOperations* agentIntegration = nullptr;

    SettingsCommands* commands = nullptr;

    std::function<void()> suspendCaptureHotKeyForEditing;
    std::function<void()> restoreCaptureHotKeyAfterEditing;
    std::function<bool(const CaptureHotKey&)> updateCaptureHotKey;
    std::function<std::optional<QString>()> hotKeyRegistrationError;

    // Posts "Vellomark.showOnboardingGuide".
    std::function<void()> showOnboardingGuide;
    // Replaces the clipboard's contents with one plain text; by default the system clipboard.
    std::function<void(const QString&)> copyText;
};

} // namespace vellomark
