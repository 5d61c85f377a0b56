/*
 * Draws a fixed square button whose symbol and colour depend on one warning flag. setHelp() is the
 * single way in: it stores the text and the flag, and painting reads only the flag.
 */
#include "FriendReminders/UI/FriendReminderHelpButton.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/KeyboardButton.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QPainter>

namespace vellomark {

FriendReminderHelpButton::FriendReminderHelpButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(36, 36);
    // The keyboard reaches it so a screen reader can read the help as its description.
    ui::makeKeyboardButton(this, ui::RingShape::roundedRect(8));
    ui::setAccessibleText(this, [](const AppCopy& copy) { return copy.pick("Help", "帮助"); });
}

// The tool tip and the accessible description get the same words, so pointer and screen reader
// users learn the same thing. The accessible name stays "Help" even for a warning. The repaint is
// needed because the flag shows only in the symbol.
void FriendReminderHelpButton::setHelp(const QString& helpText, bool isWarning)
{
    helpText_ = helpText;
    warning_ = isWarning;
    ui::setPlainToolTip(this, helpText);
    setAccessibleDescription(helpText);
    update();
}

void FriendReminderHelpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintRoundedCard(painter, QRectF(rect()), 8, ui::whiteAt(0.72), RootTheme::panelStroke());
    ui::paintSymbol(
        painter, QRectF(rect()),
        warning_ ? QStringLiteral("exclamationmark.circle") : QStringLiteral("questionmark.circle"), 17,
        warning_ ? RootTheme::warning() : RootTheme::secondaryText(), ui::FontWeight::semibold);
}

} // namespace vellomark
