/*
 * Adds keyboard handling and accessibility to a painted control through an event filter and a set
 * of callbacks, keeping no copy of the value itself. An arrow key goes through focusSegment to the
 * pick callback; the control then changes its value and calls selectionChanged, which informs the
 * screen reader. The focused segment and the selected one are separate: entering with Tab moves
 * the first to the second without picking.
 */
#include "UI/SegmentKeyboard.h"

#include "UI/Accessibility.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace vellomark::ui {

SegmentKeyboard::SegmentKeyboard(QWidget* control, Segments segments, TextProvider name,
                                 const RingShape& shape, LanguageSource& source)
    : QObject(control), control_(control), segments_(std::move(segments)), shape_(shape)
{
    // Tab alone gives focus, so a mouse click does not take it from another control.
    control_->setFocusPolicy(Qt::TabFocus);
    control_->installEventFilter(this);
    AccessibleTraits traits;
    traits.role = QAccessible::Grouping;
    // The source is captured by reference and must outlive these traits.
    traits.name = [&source, name = std::move(name)] { return name ? name(source.copy()) : QString(); };
    traits.itemCount = [this] { return count(); };
    traits.item = [this](int segment, int) {
        AccessibleItem item;
        item.role = QAccessible::RadioButton;
        item.name = segments_.name ? segments_.name(segment) : QString();
        item.rect = segments_.rect ? segments_.rect(segment) : QRect();
        item.checkable = true;
        item.checked = segments_.selected && segments_.selected() == segment;
        item.enabled = control_->isEnabled();
        item.focused = segment == focused_;
        item.pressable = true;
        return item;
    };
    traits.activate = [this](int segment, int) {
        if (segments_.pick && control_->isEnabled()) {
            segments_.pick(segment);
        }
    };
    setAccessibleTraits(control_, std::move(traits));
}

int SegmentKeyboard::count() const
{
    // A missing callback or a negative count is treated as no segments.
    return segments_.count ? std::max(0, segments_.count()) : 0;
}

void SegmentKeyboard::paintRing(QPainter& painter) const
{
    if (showsFocusRing(control_) && focused_ >= 0 && focused_ < count() && segments_.rect) {
        paintFocusRing(painter, QRectF(segments_.rect(focused_)).adjusted(2, 2, -2, -2), shape_);
    }
}

void SegmentKeyboard::selectionChanged()
{
    // The segments are what is checked, not the control that holds them.
    const int selected = segments_.selected ? segments_.selected() : -1;
    if (selected != toldSelected_) {
        QAccessible::State changed;
        changed.checked = true;
        // The old segment is announced, then the new one: going from 0 to 2 notifies both, while a
        // first change from -1 notifies just the new one. The exchange stores the new value before
        // any notification goes out.
        for (const int segment : {std::exchange(toldSelected_, selected), selected}) {
            if (segment >= 0 && segment < count()) {
                notifyAccessibleState(control_, changed, segment);
            }
        }
    }
    control_->update();
}

void SegmentKeyboard::focusSegment(int segment, bool pick)
{
    // The inner max keeps the upper bound at 0 for an empty control, since std::clamp needs bounds
    // in order.
    const int clamped = std::clamp(segment, 0, std::max(0, count() - 1));
    if (clamped != focused_) {
        focused_ = clamped;
        control_->update();
    }
    notifyAccessibleFocus(control_, focused_);
    const int selected = segments_.selected ? segments_.selected() : -1;
    // Skipping the selected segment stops the ends from picking again: with three segments, Right
    // on the last asks for 3, is clamped to 2 and picks nothing.
    if (pick && segments_.pick && focused_ < count() && focused_ != selected && control_->isEnabled()) {
        segments_.pick(focused_);
    }
}

bool SegmentKeyboard::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        const int selected = segments_.selected ? segments_.selected() : -1;
        focusSegment(selected >= 0 ? selected : 0);
        // Returning false lets the control handle its own focus event as well.
        return false;
    }
    case QEvent::FocusOut:
        control_->update();
        return false;
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys on the numeric keypad carry their own modifier, which is ignored; with Shift, Ctrl or
    // another modifier the key passes on to the control.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    // As in a group of radio buttons, moving to a segment picks it.
    switch (key->key()) {
    case Qt::Key_Left:
        focusSegment(focused_ - 1, true);
        break;
    case Qt::Key_Right:
        focusSegment(focused_ + 1, true);
        break;
    case Qt::Key_Home:
        focusSegment(0, true);
        break;
    case Qt::Key_End:
        focusSegment(count() - 1, true);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key picks once, but its repeats are still consumed. Unlike the arrows, this picks
        // the selected segment again too.
        if (!key->isAutoRepeat() && segments_.pick && focused_ < count()) {
            segments_.pick(focused_);
        }
        return true;
    default:
        return false;
    }
    // Reached just by the moving keys, even when the segment stayed the same.
    markKeyboardFocusChange(control_);
    return true;
}

} // namespace vellomark::ui
