/*
 * Turns a list of steps and a current one into painted items and one spoken sentence. setSteps()
 * rebuilds both together, so what is seen and what is heard can't drift apart. The size hints and
 * layoutFor() share stepsWidth() and the title font: the hints ask for the room, and layoutFor()
 * divides the width really given, leaving only the connectors to stretch or shrink. paintEvent()
 * computes the layout afresh on each paint, so no stored geometry can go stale.
 */
#include "MainWindow/OnboardingStepIndicator.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/RootTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace vellomark {

namespace {

constexpr qreal kDot = 22;
constexpr qreal kDotTitleSpacing = 7;
constexpr qreal kItemSpacing = 8;
constexpr qreal kConnectorWidth = 28;
constexpr qreal kMinConnectorWidth = 4;

QFont titleFont()
{
    return ui::systemFont(13, ui::FontWeight::bold);
}

} // namespace

OnboardingStepIndicator::OnboardingStepIndicator(OnboardingStep currentStep,
                                                 const QList<OnboardingStep>& steps, const AppCopy& copy,
                                                 QWidget* parent)
    : QWidget(parent)
{
    setSteps(currentStep, steps, copy);
    // What the guide says as its step changes, and once as it opens.
    ui::AccessibleTraits traits;
    traits.role = QAccessible::Notification;
    // Reads the member when asked, so a later setSteps() needs no new traits.
    traits.name = [this] { return spokenText_; };
    traits.readOnly = true;
    ui::setAccessibleTraits(this, std::move(traits));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

bool OnboardingStepIndicator::setSteps(OnboardingStep currentStep, const QList<OnboardingStep>& steps,
                                       const AppCopy& copy)
{
    const qsizetype found = steps.indexOf(currentStep);
    // A step that isn't in the list falls back to position 0: the first dot is filled and the
    // first title spoken, but found stays -1, so no item is current.
    const qsizetype position = found < 0 ? 0 : found;
    QList<Item> items;
    for (qsizetype index = 0; index < steps.size(); ++index) {
        items.append(
            {steps[index], title(steps[index], copy), index <= position, found >= 0 && index == found});
    }
    QString spoken;
    // With no steps there is no item at position 0 to name, so the sentence stays empty.
    if (!items.isEmpty()) {
        // The title goes in last, so a percent sign followed by a digit inside it is not taken for
        // a placeholder.
        spoken = copy.pick("Step %1 of %2: %3", "第 %1 步，共 %2 步：%3")
                     .arg(position + 1)
                     .arg(items.size())
                     .arg(items[position].title);
    }
    items_ = std::move(items);
    updateGeometry();
    update();
    // Stores the new sentence and compares the old one with it. The caller learns of the change;
    // nothing is announced from here.
    return std::exchange(spokenText_, spoken) != spoken;
}

qreal OnboardingStepIndicator::stepsWidth() const
{
    const QFontMetricsF metrics(titleFont());
    qreal width = 0;
    for (const Item& item : items_) {
        width += kDot + kDotTitleSpacing + std::ceil(metrics.horizontalAdvance(item.title));
    }
    // Each connector has a gap on both sides: three steps have two connectors, which adds 2 * 2 *
    // 8 = 32.
    return width + connectorCount() * 2 * kItemSpacing;
}

QSize OnboardingStepIndicator::sizeHint() const
{
    return {static_cast<int>(std::ceil(stepsWidth() + connectorCount() * kConnectorWidth)) + 1,
            static_cast<int>(kDot)};
}

QSize OnboardingStepIndicator::minimumSizeHint() const
{
    return {static_cast<int>(std::ceil(stepsWidth() + connectorCount() * kMinConnectorWidth)) + 1,
            static_cast<int>(kDot)};
}

OnboardingStepIndicator::Layout OnboardingStepIndicator::layoutFor(qreal width) const
{
    const QFontMetricsF metrics(titleFont());
    const int connectors = connectorCount();
    // Shares what the steps leave among the connectors, without the spare pixel that both size
    // hints add. With two connectors and 40 left over, each is 20 long. Below the minimum width
    // they stay at 4 and the row runs past the right edge.
    const qreal connector = connectors == 0 ? 0
                                            : std::clamp((width - 1 - stepsWidth()) / connectors,
                                                         kMinConnectorWidth, kConnectorWidth);
    Layout layout;
    qreal x = 0;
    for (qsizetype index = 0; index < items_.size(); ++index) {
        layout.dots.append(QRectF(x, 0, kDot, kDot));
        x += kDot + kDotTitleSpacing;
        const qreal titleWidth = std::ceil(metrics.horizontalAdvance(items_[index].title));
        layout.titles.append(QRectF(x, 0, titleWidth, kDot));
        x += titleWidth;
        if (index + 1 < items_.size()) {
            x += kItemSpacing;
            // Starts half a unit above the dot's middle, so the line, 1 thick, is centred on it.
            layout.connectors.append(QRectF(x, kDot / 2 - 0.5, connector, 1));
            x += connector + kItemSpacing;
        }
    }
    return layout;
}

void OnboardingStepIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Layout layout = layoutFor(width());
    const qreal top = (height() - kDot) / 2.0;
    for (qsizetype index = 0; index < items_.size(); ++index) {
        const Item& item = items_[index];
        const QRectF dot = layout.dots[index].translated(0, top);
        painter.setPen(Qt::NoPen);
        painter.setBrush(item.reached ? RootTheme::accent() : ui::blackAt(0.08));
        painter.drawEllipse(dot);
        painter.setFont(ui::systemFont(12, ui::FontWeight::bold));
        painter.setPen(item.reached ? QColor(Qt::white) : RootTheme::secondaryText());
        painter.drawText(dot, Qt::AlignCenter, QString::number(index + 1));
        painter.setFont(titleFont());
        painter.setPen(item.current ? RootTheme::primaryText() : RootTheme::secondaryText());
        // Widens the text box by one so that rounding can't clip the last glyph; after the last
        // title this uses the spare pixel from the size hints.
        painter.drawText(layout.titles[index].translated(0, top).adjusted(0, 0, 1, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.title);
    }
    for (const QRectF& connector : layout.connectors) {
        painter.fillRect(connector.translated(0, top), ui::blackAt(0.08));
    }
}

} // namespace vellomark
