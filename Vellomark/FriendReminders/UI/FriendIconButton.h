#pragma once

#include "UI/SymbolButton.h"

#include <functional>

namespace vellomark {

// A small icon action in a panel row: the symbol in a 22 × 22 frame, its title as tool tip.
class FriendIconButton : public ui::SymbolButton {
    Q_OBJECT

public:
    FriendIconButton(const QString& systemImage, const QString& title, const QColor& color,
                     std::function<void()> action, QWidget* parent = nullptr);
};

} // namespace vellomark
