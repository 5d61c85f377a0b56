/*
 * Lays out a symbol beside a wrapping label and paints a rounded card behind them. One colour
 * given at construction serves the symbol, the text and the card; only the text can change later.
 */
#include "FriendReminders/UI/FriendReminderInlineMessage.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

FriendReminderInlineMessage::FriendReminderInlineMessage(const QString& systemImage, const QColor& color,
                                                         QWidget* parent)
    : QWidget(parent), color_(color)
{
    setMinimumHeight(34);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    // Aligned to the top, so the symbol stays by the first line when the text wraps onto more.
    row->addWidget(new ui::SymbolView(systemImage, 13, color, ui::FontWeight::semibold, QSize(14, 14), this),
                   0, Qt::AlignTop);
    label_ = new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), color, 0, this);
    row->addWidget(label_, 1);
}

void FriendReminderInlineMessage::setText(const QString& text)
{
    label_->setText(text);
}

QString FriendReminderInlineMessage::text() const
{
    return label_->text();
}

void FriendReminderInlineMessage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fill and border are the message colour at 8 and 18 percent, which keeps the text in full
    // colour readable on top.
    ui::paintRoundedCard(painter, QRectF(rect()), 8, ui::withOpacity(color_, 0.08),
                         ui::withOpacity(color_, 0.18));
}

} // namespace vellomark
