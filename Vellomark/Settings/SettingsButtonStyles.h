#pragma once

#include "UI/VellomarkModalButtonStyles.h"

namespace vellomark {

// The button looks of the settings window, for VellomarkModalButton: bordered (white with
// a faint outline), bordered prominent (accent fill, white label), borderless in the
// accent colour and borderless destructive. Disabled buttons are drawn faded.
struct SettingsButtonStyles {
    static VellomarkModalButtonStyle bordered();
    static VellomarkModalButtonStyle borderedProminent();
    static VellomarkModalButtonStyle borderless();
    static VellomarkModalButtonStyle borderlessDestructive();
};

} // namespace vellomark
