/*
 * Wraps a field in a padded card and paints that card. The constructor does the work: it puts the
 * content into a layout and hands the focus rings of its fields over to the card. Only widgets
 * that already exist inside the content at that moment get a ring, so the content must be complete
 * before it is passed in.
 */
#include "Confirmation/CandidateFieldContainer.h"

#include "UI/FocusRing.h"
#include "UI/Shapes.h"
#include "UI/VellomarkModalTheme.h"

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
    // Only the vertical part of the alignment is passed on; a horizontal flag would stop the
    // content from filling the width.
    column->addWidget(content_, 0, alignment & Qt::AlignVertical_Mask);
    setMinimumHeight(static_cast<int>(std::ceil(minHeight)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The field inside has no frame of its own: its keyboard ring goes round this white card.
    QList<QWidget*> fields = content_->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the content itself is added in case it is the
    // field.
    fields.prepend(content_);
    for (QWidget* field : fields) {
        if ((field->focusPolicy() & Qt::TabFocus) != 0) {
            ui::registerFocusRing(field, ui::RingShape::roundedRect(kCornerRadius), this);
        }
    }
}

void CandidateFieldContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedCard(painter, QRectF(rect()), kCornerRadius, Qt::white,
                         VellomarkModalTheme::controlStroke());
}

} // namespace vellomark
