#include "StatusIsland/StatusIslandSurface.h"

#include "Core/TaskStore.h"
#include "StatusIsland/NotchFusedIslandShape.h"
#include "StatusIsland/StatusIslandExpandedContent.h"
#include "StatusIsland/StatusIslandHeaderContent.h"
#include "StatusIsland/StatusIslandStyle.h"
#include "UI/Colors.h"
#include "UI/PlainText.h"

#include <QPainter>

namespace vellomark {

StatusIslandSurface::StatusIslandSurface(TaskStore& taskStore, const AgentRunStore* agentRunStore,
                                         StatusIslandActions actions, ui::LanguageSource& language,
                                         const StatusIslandMetrics& metrics, QWidget* parent)
    : QWidget(parent), taskStore_(taskStore), agentRunStore_(agentRunStore), language_(language),
      metrics_(metrics)
{
    setAttribute(Qt::WA_TranslucentBackground);
    header_ = new StatusIslandHeaderContent(metrics, this);
    expanded_ = new StatusIslandExpandedContent(std::move(actions), language, this);
    expanded_->hide();
    ui::applyLanguage(
        this, [this](const AppCopy&) { applyLanguage(); }, language_);
}

void StatusIslandSurface::applyLanguage()
{
    setAccessibleName(language_.copy().pick("Status island", "状态岛"));
    update();
}

void StatusIslandSurface::refresh(bool isExpanded, const StatusIslandMetrics& metrics, const QDateTime& now)
{
    // The fill and edge change only with the state and the corner radius (a resize repaints
    // by itself); the clock's ticks leave them as they are.
    const bool fillChanged = isExpanded != isExpanded_ || metrics.cornerRadius != metrics_.cornerRadius;
    metrics_ = metrics;
    isExpanded_ = isExpanded;
    lists_ = StatusIslandTaskLists::read(taskStore_, agentRunStore_, now);

    const QSize islandSize = metrics.islandSize.toSize();
    if (size() != islandSize) {
        resize(islandSize);
    }
    header_->setGeometry(0, 0, islandSize.width(), static_cast<int>(metrics.compactHeight));
    header_->setContent({lists_.orderedActiveTasks, lists_.carouselTasks(),
                         !taskStore_.overdueTasks(now).isEmpty(), isExpanded, now},
                        metrics);
    if (isExpanded) {
        expanded_->setGeometry(0, static_cast<int>(metrics.compactHeight), islandSize.width(),
                               islandSize.height() - static_cast<int>(metrics.compactHeight));
        expanded_->setTasks(lists_.orderedActiveTasks, now);
        expanded_->show();
    } else {
        expanded_->hide();
    }
    ui::setPlainToolTip(this, lists_.orderedActiveTasks.isEmpty() ? QStringLiteral("Vellomark")
                                                                  : lists_.orderedActiveTasks.first().title);
    if (fillChanged) {
        update();
    }
}

void StatusIslandSurface::paintEvent(QPaintEvent*)
{
    // The header repaints over this fill on every turn of the pill: the fill is drawn once
    // per size and state and then copied.
    const qreal ratio = devicePixelRatioF();
    const FillKey key{size(), ratio, isExpanded_, metrics_.cornerRadius};
    if (!fillKey_ || *fillKey_ != key) {
        fill_ = QPixmap(size() * ratio);
        fill_.setDevicePixelRatio(ratio);
        fill_.fill(Qt::transparent);
        QPainter painter(&fill_);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath outline = NotchFusedIslandShape{metrics_.cornerRadius}.path(QRectF(rect()));
        painter.fillPath(outline, StatusIslandStyle::surfaceBlack());
        QPen edge(ui::whiteAt(isExpanded_ ? 0.09 : 0.12), 1);
        edge.setCapStyle(Qt::FlatCap);
        edge.setJoinStyle(Qt::MiterJoin);
        painter.setClipPath(outline);
        painter.strokePath(outline, edge);
        fillKey_ = key;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, fill_);
}

} // namespace vellomark
