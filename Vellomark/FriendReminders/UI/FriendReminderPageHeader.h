#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

// The page's title and its subtitle, which wraps onto as many lines as it needs.
class FriendReminderPageHeader : public QWidget {
    Q_OBJECT

public:
    FriendReminderPageHeader(ui::TextProvider title, ui::TextProvider subtitle, QWidget* parent = nullptr);
};

} // namespace vellomark
