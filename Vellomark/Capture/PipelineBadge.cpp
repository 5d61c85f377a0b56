/*
 * Lays out a symbol and a title in one row and paints a card behind them; Qt draws the child
 * widgets after their parent, so the card never covers them.
 */
#include "Capture/PipelineBadge.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkTheme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

PipelineBadge::PipelineBadge(ui::TextProvider title, const QString& systemImage, ui::LanguageSource& language,
                             QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    const QColor ink = VellomarkTheme::primaryText();
    row->addWidget(new ui::SymbolView(systemImage, 12, ink, ui::FontWeight::medium, QSize(16, 16), this));
    auto* label = new ui::TextLabel(ui::systemFont(12, ui::FontWeight::medium), ink, 1, this);
    label->setText(std::move(title), language);
    row->addWidget(label);
    // The chip keeps the size its contents ask for, and a layout with spare room does not stretch
    // it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PipelineBadge::paintEvent(QPaintEvent*)
{
    // The card is inset by half a unit on each side, leaving room for an outline centred on its
    // edge: a 100 by 32 chip gets a 99 by 31 card.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The thin material over the page background: a pale, slightly lifted chip.
    ui::paintRoundedCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, ui::whiteAt(0.62),
                         ui::blackAt(0.06));
}

} // namespace vellomark
