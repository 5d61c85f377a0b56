#include "Confirmation/CandidateFieldContainer.h"

#include "Confirmation/VellomarkModalTheme.h"
#include "UI/Shapes.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vellomark {

namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 8;
constexpr qreal kCornerRadius = 10;

} // namespace

CandidateFieldContainer::CandidateFieldContainer(qreal minHeight, Qt::Alignment alignment, QWidget* content,
                                                 QWidget* parent)
    : QWidget(parent), content_(content), minHeight_(minHeight)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    column->setSpacing(0);
    column->addWidget(content_, 0, alignment & Qt::AlignVertical_Mask);
    setMinimumHeight(static_cast<int>(std::ceil(minHeight)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CandidateFieldContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ui::continuousRoundedRect(frame, kCornerRadius);
    painter.fillPath(shape, Qt::white);
    painter.setPen(QPen(VellomarkModalTheme::controlStroke(), 1));
    painter.drawPath(shape);
}

} // namespace vellomark
