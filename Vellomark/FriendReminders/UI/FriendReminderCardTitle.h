#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

// A card's title line: the title, then a small symbol, pushed to the leading edge. With a help
// text the symbol shows it as its tooltip, and a screen reader hears the symbol as an image
// named after the card ("About My Invite Code") described by that text.
class FriendReminderCardTitle : public QWidget {
    Q_OBJECT

public:
    FriendReminderCardTitle(ui::TextProvider title, const QString& systemImage, ui::TextProvider help = {},
                            QWidget* parent = nullptr);

    QWidget* symbol() const { return symbol_; }

private:
    QWidget* symbol_ = nullptr;
};

} // namespace vellomark
