/*
 * Shows a quoted text on a tinted rounded card: a painted quote mark on the left, and beside it a
 * caption above the text. The constructor builds the layout and the labels first and then fills
 * them through setLabel and setText, which also keep the strings as given for the getters. The
 * card's background is painted by the widget itself, beneath its children.
 */
#include "UI/VellomarkSourceExcerpt.h"

#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"
#include "UI/Colors.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellomark {

using ui::FontWeight;
using ui::systemFont;
using ui::withOpacity;

namespace {

// The quote mark: a tinted circle, 30 by 30, one point below the row's top.
class QuoteMark : public QWidget {
public:
    // One taller than the circle, which starts at y = 1 and ends at 31.
    explicit QuoteMark(QWidget* parent) : QWidget(parent) { setFixedSize(30, 31); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 1, 30, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(VellomarkTheme::accent(), 0.1));
        painter.drawEllipse(circle);
        ui::paintSymbol(painter, circle, QStringLiteral("text.quote"), 15, VellomarkTheme::accent(),
                        FontWeight::bold);
    }
};

} // namespace

VellomarkSourceExcerpt::VellomarkSourceExcerpt(const QString& label, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);
    icon_ = new QuoteMark(this);
    row->addWidget(icon_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    labelView_ = new ui::TextLabel(systemFont(12, FontWeight::bold),
                                   withOpacity(VellomarkTheme::secondaryText(), 0.76), 0, this);
    textView_ =
        new ui::TextLabel(systemFont(15, FontWeight::semibold), VellomarkTheme::secondaryText(), 3, this);
    // Lets the reader see what the three-line limit cuts off.
    textView_->setShowsFullTextToolTip(true);
    column->addWidget(labelView_);
    column->addWidget(textView_);
    // Takes up spare height, so that caption and text stay together at the top beside the mark.
    column->addStretch(1);
    row->addLayout(column, 1);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The setters write to the labels, so they must run after both exist.
    setLabel(label);
    setText(text);
}

void VellomarkSourceExcerpt::setLabel(const QString& label)
{
    // The getter answers from this copy, not from what the label displays.
    label_ = label;
    labelView_->setText(label);
    // An empty caption takes no line; a caption of spaces still does.
    labelView_->setVisible(!label.isEmpty());
}

void VellomarkSourceExcerpt::setText(const QString& text)
{
    text_ = text;
    textView_->setText(text);
}

void VellomarkSourceExcerpt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps the outline, which is centred on the path, from being clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ui::continuousRoundedRect(box, 18);
    painter.fillPath(shape, VellomarkModalTheme::controlBackground());
    painter.setPen(QPen(VellomarkModalTheme::controlStroke(), 1));
    painter.drawPath(shape);
}

} // namespace vellomark
