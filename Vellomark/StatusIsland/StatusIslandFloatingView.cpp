#include "StatusIsland/StatusIslandFloatingView.h"

#include "StatusIsland/NotchFusedIslandShape.h"
#include "StatusIsland/StatusIslandSurface.h"
#include "UI/Colors.h"
#include "UI/Shadows.h"

#include <QPainter>

namespace vellomark {
namespace {

constexpr qint64 kTickMilliseconds = 3000;

} // namespace

StatusIslandFloatingView::StatusIslandFloatingView(TaskStore& taskStore, const AgentRunStore* agentRunStore,
                                                   StatusIslandActions actions, ui::LanguageSource& language,
                                                   Clock& clock, const StatusIslandMetrics& metrics,
                                                   bool drawsShadow, QWidget* parent)
    : QWidget(parent), clock_(clock), metrics_(metrics), drawsShadow_(drawsShadow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    surface_ = new StatusIslandSurface(taskStore, agentRunStore, std::move(actions), language, metrics, this);
    scheduleTick();
}

StatusIslandFloatingView::~StatusIslandFloatingView() = default;

void StatusIslandFloatingView::setState(bool isExpanded, const StatusIslandMetrics& metrics)
{
    isExpanded_ = isExpanded;
    metrics_ = metrics;
    refresh();
}

void StatusIslandFloatingView::refresh()
{
    surface_->refresh(isExpanded_, metrics_, clock_.now());
    surface_->move(static_cast<int>((metrics_.panelSize.width() - metrics_.islandSize.width()) / 2), 0);
    // The view itself paints only the shadow; repainting it would repaint the whole panel.
    const bool showsShadow = drawsShadow_ && isExpanded_;
    const QRect shadowedFrame = showsShadow ? surface_->geometry() : QRect();
    if (showsShadow != paintedShadow_ || shadowedFrame != paintedShadowFrame_) {
        paintedShadow_ = showsShadow;
        paintedShadowFrame_ = shadowedFrame;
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
    if (!drawsShadow_ || !isExpanded_) {
        return;
    }
    QPainter painter(this);
    const QRectF island(surface_->geometry());
    ui::paintShadow(painter, NotchFusedIslandShape{metrics_.cornerRadius}.path(island),
                    ui::ShadowSpec{ui::blackAt(0.2), 16, QPointF(0, 8)}, QRectF(rect()));
}

} // namespace vellomark
