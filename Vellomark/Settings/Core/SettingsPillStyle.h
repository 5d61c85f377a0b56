#pragma once

namespace vellomark {

// The looks of the settings window's status pills.
enum class SettingsPillStyle { Blue, Success, Warning, Neutral };

} // namespace vellomark
