#pragma once

#include "Core/AppCopy.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QString>

#include <optional>

namespace vellomark {

// The quiet-hours texts and the editor's check of what was typed.
struct FriendQuietHoursRules {
    static inline const QString kDefaultStart = QStringLiteral("22:00");
    static inline const QString kDefaultEnd = QStringLiteral("08:00");

    // "22:00 - 08:00 · No reminders", or the "off" text when start and end are equal.
    static QString summary(const FriendReminderSettings& settings, const AppCopy& copy);
    // A 24-hour time from 00:00 to 23:59 with two-digit hours and minutes, nothing else.
    static bool isValidTime(const QString& text);

    struct SaveResult {
        // Both trimmed times, when both are valid.
        std::optional<std::pair<QString, QString>> times;
        // The text shown in place of the hint when they are not.
        std::optional<QString> validationMessage;
    };
    static SaveResult check(const QString& start, const QString& end, const AppCopy& copy);
};

} // namespace vellomark
