/*
 * Judges from widget geometry, not from pixels, whether labels show their text whole. cutTexts
 * compares widths and then carries a label's rectangle up from parent to parent, in each view's
 * coordinates, until a view cuts it or the root has been checked; shortTexts compares the drawn
 * bottom with the label's own height. Both skip empty labels and those hidden relative to the
 * root, so the root itself need not be on screen.
 */
#include "support/TextChecks.h"

#include "UI/TabularDigits.h"
#include "UI/TextLabel.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vellomark::test {

namespace {

// Rounding of widget geometry to whole pixels.
constexpr qreal kTolerance = 1.0;

// Scroll bars live inside a scroll area too, so the parent's type alone does not settle it. A
// widget without a parent gives a null cast and false.
bool isScrollViewport(const QWidget* widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area != nullptr && area->viewport() == widget;
}

// The first view between `label` and `root` (both included) that cuts off part of `drawn`
// (in the label's coordinates), or null. What a scroll area's viewport hides above or below
// it is scrolled away, not cut: only the part it shows is followed further up.
const QWidget* clippingAncestor(const QWidget* label, QRectF drawn, const QWidget* root)
{
    const QWidget* from = label;
    for (const QWidget* view = label->parentWidget(); view != nullptr; view = view->parentWidget()) {
        // `drawn` is still in the coordinates of `from`. A label at x 10 in its parent moves a
        // rectangle that starts at x 0 to x 10.
        drawn.translate(QPointF(from->mapTo(view, QPoint(0, 0))));
        from = view;
        const QRectF bounds = QRectF(view->rect()).adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance);
        if (drawn.left() < bounds.left() || drawn.right() > bounds.right()) {
            return view;
        }
        if (isScrollViewport(view)) {
            // A text from y -20 to 12 in a viewport 50 high goes on as -1 to 12, since the bounds
            // include the tolerance.
            drawn.setTop(std::max(drawn.top(), bounds.top()));
            drawn.setBottom(std::min(drawn.bottom(), bounds.bottom()));
            // A text wholly scrolled out, say y 60 to 75 in that viewport, ends with a negative
            // height and leaves nothing to follow.
            if (drawn.height() <= 0) {
                return nullptr;
            }
        } else if (drawn.top() < bounds.top() || drawn.bottom() > bounds.bottom()) {
            return view;
        }
        // Tested after the bounds, so the root's own edges count and those of its parents do not.
        if (view == root) {
            break;
        }
    }
    return nullptr;
}

QString clippedBy(const QWidget* view)
{
    QString name = QString::fromLatin1(view->metaObject()->className());
    if (!view->objectName().isEmpty()) {
        name += QLatin1Char(' ') + view->objectName();
    }
    return QStringLiteral(" [clipped by ") + name + QLatin1Char(']');
}

} // namespace

QStringList cutTexts(QWidget* root)
{
    QStringList cut;
    for (ui::TextLabel* label : root->findChildren<ui::TextLabel*>()) {
        if (!label->isVisibleTo(root) || label->showsFullTextToolTip() || label->text().isEmpty()) {
            continue;
        }
        const QRectF drawn = label->textRect();
        // Elision comes first, so a label that is both elided and clipped is listed once.
        if (label->isTruncated()) {
            cut << label->text() + QStringLiteral(" [elided at %1 of %2 px]")
                                       .arg(label->width())
                                       .arg(label->sizeHint().width());
        } else if (const QWidget* view = clippingAncestor(label, drawn, root)) {
            cut << label->text() + clippedBy(view);
        }
    }
    for (ui::TabularLabel* label : root->findChildren<ui::TabularLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty()) {
            continue;
        }
        // The size hint gives the width needed here. In a label 80 px wide, 81 passes and 82 is
        // reported.
        const QSize needed = label->sizeHint();
        if (needed.width() > label->width() + kTolerance) {
            cut << label->text() + QStringLiteral(" [clipped]");
        } else if (const QWidget* view =
                       clippingAncestor(label, QRectF(QPointF(0, 0), label->size()), root)) {
            cut << label->text() + clippedBy(view);
        }
    }
    return cut;
}

QStringList shortTexts(QWidget* root)
{
    QStringList shortOnes;
    for (ui::TextLabel* label : root->findChildren<ui::TextLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty()) {
            continue;
        }
        const QRectF drawn = label->textRect();
        // Measured from the label's top: lines ending at 21.5 in a label 20 high are reported as
        // 20 of 22.
        if (drawn.bottom() > label->height() + kTolerance) {
            shortOnes << label->text() + QStringLiteral(" [clipped at %1 of %2 px high]")
                                             .arg(label->height())
                                             .arg(std::ceil(drawn.bottom()));
        }
    }
    return shortOnes;
}

} // namespace vellomark::test
