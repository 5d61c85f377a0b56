#include "FriendReminders/UI/FriendReminderHelpButton.h"

#include "UI/Colors.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QPainter>

namespace vellomark {

FriendReminderHelpButton::FriendReminderHelpButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(36, 36);
    setFocusPolicy(Qt::NoFocus);
}

void FriendReminderHelpButton::setHelp(const QString& helpText, bool isWarning)
{
    helpText_ = helpText;
    warning_ = isWarning;
    ui::setPlainToolTip(this, helpText);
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
