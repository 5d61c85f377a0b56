/*
 * Drives the island's size, position and shadow inside its panel. setState() stores the new state
 * and may start a spring; its frames write expansion_ and call present(), which turns that value
 * into a surface size. refresh() also gives the surface the current state and time before
 * presenting, and runs on every state call and every clock tick. Only the shadow is painted here,
 * from values present() has recorded.
 */
#include "StatusIsland/StatusIslandFloatingView.h"

#include "StatusIsland/NotchFusedIslandShape.h"
#include "StatusIsland/StatusIslandSurface.h"
#include "UI/Colors.h"
#include "UI/Shadows.h"

#include <QPainter>

#include <algorithm>

namespace vellomark {
namespace {

constexpr qint64 kTickMilliseconds = 3000;

} // namespace

StatusIslandFloatingView::StatusIslandFloatingView(TaskStore& taskStore, const AgentRunStore* agentRunStore,
                                                   StatusIslandActions actions, ui::LanguageSource& language,
                                                   Clock& clock, const StatusIslandMetrics& metrics,
                                                   bool drawsShadow, QWidget* parent,
                                                   std::function<bool()> reduceMotion)
    : QWidget(parent), clock_(clock), metrics_(metrics), drawsShadow_(drawsShadow),
      reduceMotion_(std::move(reduceMotion))
{
    setAttribute(Qt::WA_TranslucentBackground);
    surface_ = new StatusIslandSurface(taskStore, agentRunStore, std::move(actions), language, metrics, this,
                                       &clock_, reduceMotion_);
    // Comes after the surface is created, because the tick's refresh() uses it.
    scheduleTick();
}

StatusIslandFloatingView::~StatusIslandFloatingView() = default;

void StatusIslandFloatingView::setState(bool isExpanded, const StatusIslandMetrics& metrics)
{
    const bool changed = isExpanded != isExpanded_;
    isExpanded_ = isExpanded;
    metrics_ = metrics;
    // Remembered only while expanded, so that a collapse still shrinks from the size the island
    // last had.
    if (isExpanded) {
        expandedSize_ = metrics.islandSize;
    }
    // New metrics with the same state start no spring; the refresh() at the end applies them
    // directly.
    if (changed) {
        const double target = isExpanded ? 1 : 0;
        finishedSpring_ = std::move(spring_);
        if (reduceMotion_ && reduceMotion_()) {
            expansion_ = target;
        } else {
            // Starts from the value shown now rather than from the opposite end. Going from 0.6 to
            // 0, a spring value of 0.5 gives 0.6 - 0.6 × 0.5 = 0.3.
            const double from = expansion_;
            const double settle = StatusIslandMotion::springSettleSeconds();
            spring_ = std::make_unique<StatusIslandAnimation>(
                clock_, settle, [this, from, target, settle](double t) {
                    // From the settle time on the exact target is stored, so that expansion_ ends
                    // on 0 or 1 and not merely close to it.
                    expansion_ =
                        t >= settle ? target : from + (target - from) * StatusIslandMotion::spring(t);
                    present();
                });
        }
    }
    refresh();
}

void StatusIslandFloatingView::refresh()
{
    surface_->refresh(isExpanded_, metrics_, clock_.now());
    present();
}

void StatusIslandFloatingView::present()
{
    const QSizeF compact(metrics_.compactWidth, metrics_.compactHeight);
    // A default QSizeF is invalid, so until the first expansion the current metrics supply the
    // size.
    const QSizeF expanded = expandedSize_.isValid() ? expandedSize_ : metrics_.islandSize;
    // The size uses the clamped amount, while the surface also receives the raw expansion_ with
    // its overshoot. Between 200 × 32 and 400 × 332, an amount of 0.5 gives 300 × 182, which a
    // panel 420 wide places at x = 60.
    const double amount = std::clamp(expansion_, 0.0, 1.0);
    // Never past the panel, which may have shrunk while the spring came to rest.
    const QSize size = QSizeF(std::min(compact.width() + (expanded.width() - compact.width()) * amount,
                                       metrics_.panelSize.width()),
                              std::min(compact.height() + (expanded.height() - compact.height()) * amount,
                                       metrics_.panelSize.height()))
                           .toSize();
    surface_->present(size, expansion_, static_cast<int>(expanded.height() - metrics_.compactHeight));
    surface_->move(static_cast<int>((metrics_.panelSize.width() - size.width()) / 2), 0);
    // The view itself paints only the shadow; repainting it would repaint the whole panel.
    const bool showsShadow = drawsShadow_ && amount > 0;
    const QRect shadowedFrame = showsShadow ? surface_->geometry() : QRect();
    // Going from a shadow to none counts as a change too, and that last repaint clears the old
    // one. The strength matters only while a shadow shows.
    if (showsShadow != paintedShadow_ || shadowedFrame != paintedShadowFrame_ ||
        (showsShadow && amount != paintedShadowStrength_)) {
        paintedShadow_ = showsShadow;
        paintedShadowFrame_ = shadowedFrame;
        paintedShadowStrength_ = amount;
        update();
    }
}

void StatusIslandFloatingView::scheduleTick()
{
    // On the wall clock's 3-second slots, so the pill turns when its slot does.
    const qint64 sinceSlot = clock_.now().toMSecsSinceEpoch() % kTickMilliseconds;
    // The fired timer is kept until the next one replaces it, never destroyed inside its own callback.
    firedTick_ = std::move(tick_);
    tick_ = clock_.schedule(std::chrono::milliseconds(kTickMilliseconds - sinceSlot), [this] {
        scheduleTick();
        refresh();
    });
}

void StatusIslandFloatingView::paintEvent(QPaintEvent*)
{
    if (!paintedShadow_) {
        return;
    }
    // The shadow comes in with the island: black at 0.2, 16 wide, 8 down when expanded.
    const double amount = paintedShadowStrength_;
    // The strength scales the opacity: half expanded, the black is at 0.1.
    QPainter painter(this);
    const QRectF island(surface_->geometry());
    ui::paintShadow(painter, NotchFusedIslandShape{metrics_.cornerRadius}.path(island),
                    ui::ShadowSpec{ui::blackAt(0.2 * amount), 16, QPointF(0, 8)}, QRectF(rect()));
}

} // namespace vellomark
