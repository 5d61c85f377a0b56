#include "UI/FocusRing.h"

#include "UI/Colors.h"
#include "UI/Shapes.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace vellomark::ui {

namespace {

constexpr qreal kRingWidth = 2;

// How far the ring reaches past the control: its gap, its width and antialiasing.
int frameReach(const RingShape& shape)
{
    return static_cast<int>(std::ceil(shape.gap + kRingWidth)) + 1;
}

const char* const kShapeKind = "vellomarkRingKind";
const char* const kShapeRadius = "vellomarkRingRadius";
const char* const kShapeGap = "vellomarkRingGap";
const char* const kRingAround = "vellomarkRingAround";

// The ring of the focused control, drawn as a view of its own above the window's others. It
// is a focus frame so that the accessibility tree leaves it out, but it keeps its own
// geometry: the style's focus frame margins are too small for the ring.
class FocusRingFrame final : public QFocusFrame {
public:
    FocusRingFrame()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) { follow(); });
    }

    void follow()
    {
        for (const QPointer<QWidget>& watched : std::as_const(watched_)) {
            if (watched != nullptr) {
                watched->removeEventFilter(this);
            }
        }
        watched_.clear();
        focused_ = QApplication::focusWidget();
        if (focused_ == nullptr || focusRingTarget(focused_) == nullptr) {
            hide();
            return;
        }
        for (QWidget* w = focusRingTarget(focused_); w != nullptr; w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_ << w;
            if (w->isWindow()) {
                break;
            }
        }
        place();
    }

    void place()
    {
        QWidget* target = focused_ != nullptr ? focusRingTarget(focused_) : nullptr;
        if (target == nullptr || !showsFocusRing(focused_) || !target->isVisible()) {
            hide();
            return;
        }
        QWidget* window = target->window();
        if (parentWidget() != window) {
            setParent(window);
        }
        shape_ = shapeOf(focused_);
        const QRect frame(target->mapTo(window, QPoint(0, 0)), target->size());
        const int r = frameReach(shape_);
        const QRect reach = frame.adjusted(-r, -r, r, r);
        // The ring stays inside the scrolling page that holds the control.
        QRect clip = window->rect();
        for (QWidget* w = target->parentWidget(); w != nullptr && w != window; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
                area != nullptr && area->viewport() == w) {
                clip &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
            }
        }
        setGeometry(reach);
        frame_ = QRectF(frame.translated(-reach.topLeft()));
        clip_ = clip.translated(-reach.topLeft());
        raise();
        show();
        update();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setClipRect(clip_);
        paintFocusRing(painter, frame_, shape_);
    }

private:
    static RingShape shapeOf(const QWidget* w)
    {
        RingShape shape;
        shape.kind = static_cast<RingShape::Kind>(w->property(kShapeKind).toInt());
        shape.radius = w->property(kShapeRadius).toReal();
        shape.gap = w->property(kShapeGap).toReal();
        return shape;
    }

    QPointer<QWidget> focused_;
    QList<QPointer<QWidget>> watched_;
    QRectF frame_;
    QRect clip_;
    RingShape shape_;
};

// Watches the keys and clicks that decide whether the focus ring shows.
class KeyboardFocusWatch final : public QObject {
public:
    explicit KeyboardFocusWatch(QObject* parent) : QObject(parent)
    {
        qApp->installEventFilter(this);
        // The frame lives in the window of the focused control and is deleted with that
        // window; the next focus change brings a new one, or no ring would show again until a
        // control registered one.
        connect(qApp, &QApplication::focusChanged, this, [this] {
            if (wanted_ && frame_ == nullptr) {
                frame()->follow();
            }
        });
    }
    ~KeyboardFocusWatch() override { delete frame_; }

    FocusRingFrame* frame()
    {
        wanted_ = true;
        if (frame_ == nullptr) {
            frame_ = new FocusRingFrame;
        }
        return frame_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                widget->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
            }
        } else if (event->type() == QEvent::MouseButtonPress ||
                   event->type() == QEvent::MouseButtonDblClick) {
            if (widget->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
                widget->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
                refresh(widget->window());
            }
        }
        return false;
    }

public:
    void refresh(QWidget* window)
    {
        if (frame_ != nullptr) {
            frame_->place();
        }
        if (QWidget* focused = QApplication::focusWidget();
            focused != nullptr && focused->window() == window) {
            focused->update();
        }
    }

private:
    QPointer<FocusRingFrame> frame_;
    // Some control has a ring registered.
    bool wanted_ = false;
};

KeyboardFocusWatch& watch()
{
    static QPointer<KeyboardFocusWatch> instance;
    if (instance == nullptr) {
        instance = new KeyboardFocusWatch(qApp);
    }
    return *instance;
}

} // namespace

QPainterPath RingShape::around(const QRectF& frame) const
{
    const QRectF grown = frame.adjusted(-gap, -gap, gap, gap);
    QPainterPath path;
    switch (kind) {
    case Kind::capsule:
        path.addRoundedRect(grown, grown.height() / 2, grown.height() / 2);
        break;
    case Kind::ellipse:
        path.addEllipse(grown);
        break;
    case Kind::roundedRect:
        if (radius > 0) {
            return continuousRoundedRect(grown, radius + gap);
        }
        path.addRect(grown);
        break;
    }
    return path;
}

bool showsFocusRing(const QWidget* widget)
{
    watch();
    return widget != nullptr && widget->hasFocus() &&
           widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void markKeyboardFocusChange(QWidget* widget)
{
    if (widget == nullptr) {
        return;
    }
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
    watch().refresh(widget->window());
}

void paintFocusRing(QPainter& painter, const QRectF& frame, const RingShape& shape)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The accent at full strength: at least 4:1 against each of the kit's light surfaces
    // (white, the page and sidebar greys, rows and panels), where a faded ring fell below 3:1.
    painter.setPen(QPen(VellomarkTheme::accent(), kRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape.around(frame));
    painter.restore();
}

void registerFocusRing(QWidget* focused, const RingShape& shape, QWidget* around)
{
    if (focused == nullptr) {
        return;
    }
    focused->setProperty(kShapeKind, static_cast<int>(shape.kind));
    focused->setProperty(kShapeRadius, shape.radius);
    focused->setProperty(kShapeGap, shape.gap);
    focused->setProperty(kRingAround, QVariant::fromValue(around != nullptr ? around : focused));
    watch().frame();
}

QWidget* focusRingTarget(const QWidget* focused)
{
    if (focused == nullptr) {
        return nullptr;
    }
    return focused->property(kRingAround).value<QWidget*>();
}

} // namespace vellomark::ui
