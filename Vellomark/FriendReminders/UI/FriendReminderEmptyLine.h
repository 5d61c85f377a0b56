#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

// What an empty list shows: one centred line with room above and below.
class FriendReminderEmptyLine : public QWidget {
    Q_OBJECT

public:
    explicit FriendReminderEmptyLine(ui::TextProvider text, QWidget* parent = nullptr);
};

} // namespace vellomark
