#include "StatusIsland/StatusIslandSurface.h"

#include "Core/TaskStore.h"
#include "StatusIsland/NotchFusedIslandShape.h"
#include "StatusIsland/StatusIslandExpandedContent.h"
#include "StatusIsland/StatusIslandHeaderContent.h"
#include "StatusIsland/StatusIslandStyle.h"
#include "UI/Colors.h"
#include "UI/PlainText.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace vellomark {

// Draws the expanded list faded and scaled around the middle of its top edge.
class StatusIslandListEffect final : public QGraphicsEffect {
public:
    explicit StatusIslandListEffect(QObject* parent) : QGraphicsEffect(parent) {}

    double opacity() const { return opacity_; }
    double scale() const { return scale_; }
    void set(double opacity, double scale)
    {
        if (opacity == opacity_ && scale == scale_) {
            return;
        }
        opacity_ = opacity;
        scale_ = scale;
        // Drawn directly, as if there were no effect, once the list is fully there.
        setEnabled(opacity < 1 || scale != 1);
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (picture.isNull()) {
            return;
        }
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        const QPointF anchor(bounds.center().x(), bounds.top());
        painter->save();
        painter->setOpacity(painter->opacity() * std::clamp(opacity_, 0.0, 1.0));
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(anchor);
        painter->scale(scale_, scale_);
        painter->translate(-anchor);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    double opacity_ = 1;
    double scale_ = 1;
};

StatusIslandSurface::StatusIslandSurface(TaskStore& taskStore, const AgentRunStore* agentRunStore,
                                         StatusIslandActions actions, ui::LanguageSource& language,
                                         const StatusIslandMetrics& metrics, QWidget* parent, Clock* clock,
                                         std::function<bool()> reduceMotion)
    : QWidget(parent), taskStore_(taskStore), agentRunStore_(agentRunStore), language_(language),
      metrics_(metrics)
{
    setAttribute(Qt::WA_TranslucentBackground);
    header_ = new StatusIslandHeaderContent(metrics, this, clock, std::move(reduceMotion));
    expanded_ = new StatusIslandExpandedContent(std::move(actions), language, this);
    expanded_->hide();
    listEffect_ = new StatusIslandListEffect(expanded_);
    listEffect_->setEnabled(false);
    expanded_->setGraphicsEffect(listEffect_);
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
    // by itself); the clock's ticks leave them as they are. The size and the list's
    // presence follow present().
    const bool fillChanged = isExpanded != isExpanded_ || metrics.cornerRadius != metrics_.cornerRadius;
    if (isExpanded && !isExpanded_ && QToolTip::isVisible()) {
        // The compact pill's tooltip would stay over the list that opens under it.
        QToolTip::hideText();
    }
    metrics_ = metrics;
    isExpanded_ = isExpanded;
    lists_ = StatusIslandTaskLists::read(taskStore_, agentRunStore_, now);

    header_->setContent(
        {lists_.orderedActiveTasks, lists_.carouselTasks(), taskStore_.hasOverdueTask(now), isExpanded, now},
        metrics);
    // A leaving list keeps its rows as they were until it is gone.
    if (isExpanded) {
        expanded_->setTasks(lists_.orderedActiveTasks, now);
    }
    // The compact pill names its first task; the expanded island shows every title itself.
    // constFirst(): first() would detach the list the header shares and copy every task.
    if (isExpanded) {
        setToolTip(QString());
    } else {
        ui::setPlainToolTip(this, lists_.orderedActiveTasks.isEmpty()
                                      ? QStringLiteral("Vellomark")
                                      : lists_.orderedActiveTasks.constFirst().title);
    }
    if (fillChanged) {
        update();
    }
}

void StatusIslandSurface::present(const QSize& size, double expansion, int listHeight)
{
    if (this->size() != size) {
        resize(size);
    }
    const int headerHeight = static_cast<int>(metrics_.compactHeight);
    header_->setGeometry(0, 0, size.width(), headerHeight);
    const double amount = std::clamp(expansion, 0.0, 1.0);
    if (isExpanded_ || amount > 0) {
        expanded_->setGeometry(0, headerHeight, size.width(), std::max(0, listHeight));
        const double from = isExpanded_ ? 0.975 : 0.99;
        listEffect_->set(amount, from + (1 - from) * amount);
        expanded_->show();
    } else {
        listEffect_->set(1, 1);
        expanded_->hide();
    }
}

double StatusIslandSurface::listOpacity() const
{
    return expanded_->isVisible() ? listEffect_->opacity() : 0;
}

double StatusIslandSurface::listScale() const
{
    return listEffect_->scale();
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
