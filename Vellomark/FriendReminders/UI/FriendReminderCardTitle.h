#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

// A card's title line: the title, then a small symbol, pushed to the leading edge.
class FriendReminderCardTitle : public QWidget {
    Q_OBJECT

public:
    FriendReminderCardTitle(ui::TextProvider title, const QString& systemImage, QWidget* parent = nullptr);
};

} // namespace vellomark
