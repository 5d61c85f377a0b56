#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

#include <functional>

namespace vellomark::ui {

// The ease-out curve of the views' animations: a cubic Bézier through (0, 0), (0.58, 1).
QEasingCurve easeOutCurve();

// Straight-line blend of two colours, component by component (alpha included), t in [0, 1].
QColor mixColors(const QColor& from, const QColor& to, qreal t);
qreal mixReals(qreal from, qreal to, qreal t);

// Moves a displayed look toward a target over a duration with the ease-out curve. `Look` is
// any value with a free function `mix(const Look&, const Look&, qreal)`. A duration of 0
// (or a target equal to what is shown) switches at once. A new target starts from whatever
// is shown at that moment, so interrupted animations never jump. The animation's frames
// write into this object, so it stays where it was made: it can be neither copied nor moved.
template <class Look> class LookTransition {
public:
    LookTransition(QObject* owner, Look initial, std::function<void()> onFrame)
        : from_(initial), to_(initial), shown_(initial), animation_(new QVariantAnimation(owner)),
          onFrame_(std::move(onFrame))
    {
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setEasingCurve(easeOutCurve());
        frames_ = QObject::connect(animation_, &QVariantAnimation::valueChanged, owner,
                                   [this](const QVariant& value) {
                                       shown_ = mix(from_, to_, value.toReal());
                                       onFrame_();
                                   });
    }
    // The animation belongs to the owner and may outlive this object by a moment.
    ~LookTransition() { QObject::disconnect(frames_); }

    LookTransition(const LookTransition&) = delete;
    LookTransition& operator=(const LookTransition&) = delete;
    LookTransition(LookTransition&&) = delete;
    LookTransition& operator=(LookTransition&&) = delete;

    void setTarget(const Look& target, int durationMs)
    {
        if (target == to_ && (animation_->state() == QAbstractAnimation::Running || shown_ == to_)) {
            return;
        }
        animation_->stop();
        from_ = shown_;
        to_ = target;
        lastDurationMs_ = durationMs;
        if (durationMs <= 0) {
            shown_ = to_;
            onFrame_();
            return;
        }
        animation_->setDuration(durationMs);
        animation_->start();
    }

    // Jumps to the target at once.
    void finish()
    {
        animation_->stop();
        shown_ = to_;
        onFrame_();
    }

    const Look& shown() const { return shown_; }
    const Look& target() const { return to_; }
    bool isRunning() const { return animation_->state() == QAbstractAnimation::Running; }
    // Duration of the last change of target (0 for a switch at once).
    int lastDurationMs() const { return lastDurationMs_; }
    // Moves a running animation to `ms` after its start (for tests and previews).
    void seek(int ms) { animation_->setCurrentTime(ms); }

private:
    Look from_;
    Look to_;
    Look shown_;
    QVariantAnimation* animation_;
    std::function<void()> onFrame_;
    QMetaObject::Connection frames_;
    int lastDurationMs_ = 0;
};

} // namespace vellomark::ui
