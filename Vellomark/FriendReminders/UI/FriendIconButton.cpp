/*
 * Sets up an icon button with a fixed symbol size and frame, and passes its clicks on to the
 * action given at construction.
 */
#include "FriendReminders/UI/FriendIconButton.h"

#include "UI/PlainText.h"

namespace vellomark {

FriendIconButton::FriendIconButton(const QString& systemImage, const QString& title, const QColor& color,
                                   std::function<void()> action, QWidget* parent)
    : ui::SymbolButton(systemImage, 13, ui::FontWeight::semibold, color, QSize(22, 22), parent)
{
    setCursor(Qt::PointingHandCursor);
    ui::setPlainToolTip(this, title);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function throws, so without an action clicks do nothing.
        if (action) {
            action();
        }
    });
}

} // namespace vellomark
