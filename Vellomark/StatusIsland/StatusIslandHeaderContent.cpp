/*
 * Paints the island's top row and animates its title. setContent() compares what the row would
 * draw before and after the change, starts a fade or cross-fade where one is due, and asks for a
 * repaint if the two differ. The animations write titleOpacity_ and titleChange_ and request their
 * own repaints; paintEvent() combines the two values into the opacity of the old and the new
 * title. Title, colours and badge are computed from content_ on demand, not stored.
 */
#include "StatusIsland/StatusIslandHeaderContent.h"

#include "Core/OutsideText.h"
#include "StatusIsland/Core/StatusIslandCompactCarouselPolicy.h"
#include "StatusIsland/StatusIslandStyle.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PixelPlaneMark.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace vellomark {
namespace {

constexpr double kDueSoonWindow = 7200;

// The measures that differ between screens with and without a camera housing; paintEvent() and
// planeFrame() share them, so the title starts where the aeroplane's slot ends.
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
        // The aeroplane follows the row height within narrow limits: a row of 32 gives 18, raised
        // to 20; 35 gives 21; 38 gives 24, cut to 22. The width follows from the aspect ratio.
        const double height = std::clamp(metrics.compactHeight - 14, 20.0, 22.0);
        return {8, QSizeF(height * VellomarkVisualAssets::kFlightPlaneAspect, height), QPointF(-1, 0), 12, 11,
                22};
    }
    return {12, QSizeF(40, 18), QPointF(-2, 1), 15, 12, 24};
}

} // namespace

StatusIslandHeaderContent::StatusIslandHeaderContent(const StatusIslandMetrics& metrics, QWidget* parent,
                                                     Clock* clock, std::function<bool()> reduceMotion)
    : QWidget(parent), metrics_(metrics), clock_(clock), reduceMotion_(std::move(reduceMotion))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void StatusIslandHeaderContent::setContent(Content content, const StatusIslandMetrics& metrics)
{
    // The old values have to be read before content_ and metrics_ are replaced, because drawn(),
    // title() and titleColor() compute from those members.
    const Drawn before = drawn();
    const QString previousTitle = title();
    const QColor previousColor = titleColor();
    const bool wasExpanded = content_.isExpanded;
    const bool sameMetrics = metrics_ == metrics;
    // The first content is shown as it is; later ones change what is on the screen.
    const bool shown = hasContent_ && isVisible();
    hasContent_ = true;
    content_ = std::move(content);
    metrics_ = metrics;
    if (content_.isExpanded != wasExpanded) {
        startTitleFade(content_.isExpanded ? 0 : 1);
    }
    // A cross-fade needs the compact row both before and after the change. When the state changes
    // as well, the fade started above handles the title.
    if (shown && !content_.isExpanded && !wasExpanded && title() != previousTitle) {
        previousTitleColor_ = previousColor;
        startTitleChange(previousTitle);
    }
    // This also covers changes made without animation: the title fields and isExpanded are part of
    // Drawn, so a title that switches at once still gets its repaint.
    if (!sameMetrics || drawn() != before) {
        update();
    }
}

// Without a reduceMotion_ callback motion is allowed. The callback is asked at each start, so a
// changed desktop setting counts from the next change on.
bool StatusIslandHeaderContent::animates() const
{
    return clock_ && !(reduceMotion_ && reduceMotion_());
}

void StatusIslandHeaderContent::startTitleFade(double target)
{
    finishedFade_ = std::move(titleFade_);
    if (!animates()) {
        titleOpacity_ = target;
        return;
    }
    // Starts at the opacity shown now: from 0.4 towards 1, an eased progress of 0.5 gives 0.7.
    const double from = titleOpacity_;
    titleFade_ = std::make_unique<StatusIslandAnimation>(
        *clock_, StatusIslandMotion::kTitleFadeSeconds, [this, from, target](double seconds) {
            titleOpacity_ = from + (target - from) * StatusIslandMotion::easeInOut(
                                                         seconds / StatusIslandMotion::kTitleFadeSeconds);
            update();
        });
}

void StatusIslandHeaderContent::startTitleChange(const QString& previous)
{
    finishedCrossFade_ = std::move(titleCrossFade_);
    // A title that is fully hidden has nothing to fade from, so it is replaced at once.
    // previousTitle_ may keep an older text here, because a titleChange_ of 1 gives it zero
    // opacity.
    if (!animates() || titleOpacity_ <= 0) {
        titleChange_ = 1;
        return;
    }
    previousTitle_ = previous;
    titleChange_ = 0;
    titleCrossFade_ = std::make_unique<StatusIslandAnimation>(
        *clock_, StatusIslandMotion::kTitleChangeSeconds, [this](double seconds) {
            titleChange_ = StatusIslandMotion::easeInOut(seconds / StatusIslandMotion::kTitleChangeSeconds);
            update();
        });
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
    // The policy picks the task from the list and the time; when it yields none, the application's
    // name stands in.
    const auto task = StatusIslandCompactCarouselPolicy{3}.task(content_.carouselTasks, content_.now);
    return task ? ui::singleLineText(isolatedText(task->title)) : QStringLiteral("Vellomark");
}

QColor StatusIslandHeaderContent::titleColor() const
{
    // Asks the same policy with the same list and time as title(), so the colour belongs to the
    // task being named.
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

// Centres the aeroplane in the compact row, then shifts it by the layout's offset. Without a
// housing, a row of 32 gives y = (32 - 18) / 2 + 1 = 8.
QRectF StatusIslandHeaderContent::planeFrame() const
{
    const RowLayout layout = rowLayout(metrics_);
    const double rowHeight = metrics_.compactHeight;
    return QRectF(QPointF(metrics_.horizontalContentInset, (rowHeight - layout.planeSize.height()) / 2) +
                      layout.planeOffset,
                  layout.planeSize);
}

// Works inwards from both ends: the aeroplane on the left, the badge and then the chevron on the
// right, and the title in what remains. Heights come from the compact row, not from the widget.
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
    // Short counts share the minimum width and longer ones widen the badge to the left. With a
    // minimum of 24, a count 7 wide needs 19 and gets 24; one 20 wide gets 32.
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

    if (titleOpacity_ > 0) {
        const double titleLeft = left + layout.planeSize.width() + layout.spacing;
        const QFont titleFont = ui::systemFont(layout.titleSize, ui::FontWeight::bold);
        // While expanded the title keeps the room of the compact row (no chevron there).
        const QRectF titleRect(titleLeft, 0, std::max(0.0, titleRight - titleLeft), rowHeight);
        painter.setFont(titleFont);
        const auto drawTitle = [&](const QString& text, const QColor& color, double opacity) {
            if (opacity <= 0) {
                return;
            }
            painter.setOpacity(opacity);
            painter.setPen(color);
            painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(titleFont).elidedText(text, Qt::ElideRight, titleRect.width()));
        };
        // The two opacities add up to titleOpacity_: with that at 1 and titleChange_ at 0.25, the
        // old title is drawn at 0.75 and the new one at 0.25. Outside a cross-fade the old title
        // gets zero and is skipped.
        drawTitle(previousTitle_, previousTitleColor_, titleOpacity_ * (1 - titleChange_));
        drawTitle(title(), titleColor(), titleOpacity_ * titleChange_);
        painter.setOpacity(1);
    }
}

} // namespace vellomark
