#pragma once

#include "UI/FocusRing.h"
#include "UI/LanguageSource.h"

#include <QObject>
#include <QRect>

#include <functional>

class QPainter;
class QWidget;

namespace vellomark::ui {

// The keyboard and the screen reader for a control painted as segments side by side (a
// segmented picker). The control is one Tab stop; as in a group of radio buttons, Left/Right
// (and Home/End) move to a segment and pick it, and Space, Return or Enter pick the focused
// one. A screen reader hears a named group of radio buttons.
class SegmentKeyboard : public QObject {
    Q_OBJECT
public:
    struct Segments {
        std::function<int()> count;
        // In the control's coordinates.
        std::function<QRect(int segment)> rect;
        std::function<QString(int segment)> name;
        // The segment of the current value, or -1.
        std::function<int()> selected;
        std::function<void(int segment)> pick;
    };

    SegmentKeyboard(QWidget* control, Segments segments, TextProvider name, const RingShape& shape,
                    LanguageSource& source = LanguageSource::shared());

    // The segment the keyboard is on.
    int focusedSegment() const { return focused_; }
    // Paints the ring round the focused segment when it shows; the control calls it last in
    // its paintEvent.
    void paintRing(QPainter& painter) const;
    // Call after the value changed.
    void selectionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int count() const;
    // Moves the keyboard to `segment`; with `pick`, chooses it too.
    void focusSegment(int segment, bool pick = false);

    QWidget* control_;
    Segments segments_;
    RingShape shape_;
    int focused_ = 0;
    // The segment a screen reader was last told is checked.
    int toldSelected_ = -1;
};

} // namespace vellomark::ui
