/*
 * Shows a short text on a translucent white rounded card. The label holds the text, so the setter
 * and getter pass straight through to it, and the card is painted behind the label.
 */
#include "MainWindow/HistoryEmptyRow.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

HistoryEmptyRow::HistoryEmptyRow(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    label_ =
        new ui::TextLabel(ui::systemFont(15, ui::FontWeight::medium), RootTheme::secondaryText(), 0, this);
    layout->addWidget(label_, 1, Qt::AlignVCenter);
    // The same number as HistoryTaskRow::kHeight, so the card is at least as tall as a task row.
    setMinimumHeight(54);
}

void HistoryEmptyRow::setText(const QString& text)
{
    label_->setText(text);
}

QString HistoryEmptyRow::text() const
{
    return label_->text();
}

void HistoryEmptyRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 10), ui::whiteAt(0.58));
}

} // namespace vellomark
