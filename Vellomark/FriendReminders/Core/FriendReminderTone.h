#pragma once

namespace vellomark {

// The theme colour a friend-page rule picks for a badge, a dot or an icon; the views turn it
// into the main window's palette (friendToneColor).
enum class FriendReminderTone { accent, warning, success, secondaryText };

} // namespace vellomark
