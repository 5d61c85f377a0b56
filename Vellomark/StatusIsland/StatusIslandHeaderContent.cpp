#include "StatusIsland/StatusIslandHeaderContent.h"

#include "Core/OutsideText.h"
#include "UI/PixelPlaneMark.h"
#include "StatusIsland/StatusIslandCompactCarouselPolicy.h"
#include "StatusIsland/StatusIslandStyle.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace vellomark {
namespace {

constexpr double kDueSoonWindow = 7200;

struct RowLayout {
    double spacing;
    QSizeF planeSize;
    QPointF planeOffset;
    double titleSize;
    double badgeSize;
    double badgeMinimum;
};

RowLayout rowLayout(const StatusIslandMetrics& metrics)
{
    if (metrics.isNotchedScreen) {
        const double height = std::clamp(metrics.compactHeight - 14, 20.0, 22.0);
        return {8, QSizeF(height * VellomarkVisualAssets::kFlightPlaneAspect, height), QPointF(-1, 0), 12, 11,
                22};
    }
    return {12, QSizeF(40, 18), QPointF(-2, 1), 15, 12, 24};
}

} // namespace

StatusIslandHeaderContent::StatusIslandHeaderContent(const StatusIslandMetrics& metrics, QWidget* parent)
    : QWidget(parent), metrics_(metrics)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void StatusIslandHeaderContent::setContent(Content content, const StatusIslandMetrics& metrics)
{
    const Drawn before = drawn();
    const bool sameMetrics = metrics_ == metrics;
    content_ = std::move(content);
    metrics_ = metrics;
    if (!sameMetrics || drawn() != before) {
        update();
    }
}

StatusIslandHeaderContent::Drawn StatusIslandHeaderContent::drawn() const
{
    // The badge's text colour follows its fill; the chevron follows the state and metrics.
    return {content_.isExpanded ? QString() : title(),
            content_.isExpanded ? QColor() : titleColor(),
            badgeText(),
            badgeFill(),
            content_.isExpanded,
            metrics_.isNotchedScreen ? content_.now.toMSecsSinceEpoch() : 0};
}

QString StatusIslandHeaderContent::title() const
{
    const auto task = StatusIslandCompactCarouselPolicy{3}.task(content_.carouselTasks, content_.now);
    return task ? ui::singleLineText(isolatedText(task->title)) : QStringLiteral("Vellomark");
}

QColor StatusIslandHeaderContent::titleColor() const
{
    const auto task = StatusIslandCompactCarouselPolicy{3}.task(content_.carouselTasks, content_.now);
    if (task && task->deadlineState(content_.now, kDueSoonWindow) == TodoTaskDeadlineState::Overdue) {
        return StatusIslandStyle::overdueRed();
    }
    return ui::whiteAt(0.94);
}

QString StatusIslandHeaderContent::badgeText() const
{
    return QString::number(content_.activeTasks.size());
}

QColor StatusIslandHeaderContent::badgeFill() const
{
    return content_.overdueAnywhere ? StatusIslandStyle::alertRed() : QColor(Qt::white);
}

QColor StatusIslandHeaderContent::badgeTextColor() const
{
    return content_.overdueAnywhere ? QColor(Qt::white) : QColor(Qt::black);
}

QRectF StatusIslandHeaderContent::planeFrame() const
{
    const RowLayout layout = rowLayout(metrics_);
    const double rowHeight = metrics_.compactHeight;
    return QRectF(QPointF(metrics_.horizontalContentInset, (rowHeight - layout.planeSize.height()) / 2) +
                      layout.planeOffset,
                  layout.planeSize);
}

void StatusIslandHeaderContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RowLayout layout = rowLayout(metrics_);
    const double rowHeight = metrics_.compactHeight;
    const double left = metrics_.horizontalContentInset;
    const double right = width() - metrics_.horizontalContentInset;

    // Aeroplane: animated only beside a camera housing.
    const bool animated = metrics_.isNotchedScreen;
    PixelPlaneMark(StatusIslandStyle::planeBlue(), animated,
                   metrics_.isNotchedScreen ? PixelPlaneMarkVariant::StatusIsland
                                            : PixelPlaneMarkVariant::Compact)
        .paint(painter, planeFrame(), static_cast<double>(content_.now.toMSecsSinceEpoch()) / 1000.0);

    // Badge, fixed at the trailing edge.
    const QFont badgeFont = ui::systemFont(layout.badgeSize, ui::FontWeight::bold);
    const QString count = badgeText();
    const double badgeWidth =
        std::max(layout.badgeMinimum, QFontMetricsF(badgeFont).horizontalAdvance(count) + 12);
    const QRectF badge(right - badgeWidth, (rowHeight - layout.badgeMinimum) / 2, badgeWidth,
                       layout.badgeMinimum);
    painter.fillPath(ui::capsule(badge), badgeFill());
    painter.setFont(badgeFont);
    painter.setPen(badgeTextColor());
    painter.drawText(badge, Qt::AlignCenter, count);

    double titleRight = badge.left() - layout.spacing;
    if (showsChevron()) {
        const QRectF chevron(titleRight - 10, (rowHeight - 10) / 2, 10, 10);
        ui::paintSymbol(painter, chevron, QStringLiteral("chevron.up"), 10, ui::whiteAt(0.64),
                        ui::FontWeight::bold);
        titleRight = chevron.left() - layout.spacing;
    }

    if (!content_.isExpanded) {
        const double titleLeft = left + layout.planeSize.width() + layout.spacing;
        const QFont titleFont = ui::systemFont(layout.titleSize, ui::FontWeight::bold);
        const QRectF titleRect(titleLeft, 0, std::max(0.0, titleRight - titleLeft), rowHeight);
        painter.setFont(titleFont);
        painter.setPen(titleColor());
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(titleFont).elidedText(title(), Qt::ElideRight, titleRect.width()));
    }
}

} // namespace vellomark
