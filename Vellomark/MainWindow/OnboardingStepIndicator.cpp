#include "MainWindow/OnboardingStepIndicator.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/RootTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vellomark {

namespace {

constexpr qreal kDot = 22;
constexpr qreal kDotTitleSpacing = 7;
constexpr qreal kItemSpacing = 8;
constexpr qreal kConnectorWidth = 28;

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
    const qsizetype found = steps.indexOf(currentStep);
    const qsizetype position = found < 0 ? 0 : found;
    for (qsizetype index = 0; index < steps.size(); ++index) {
        items_.append(
            {steps[index], title(steps[index], copy), index <= position, found >= 0 && index == found});
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OnboardingStepIndicator::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    qreal width = 0;
    for (const Item& item : items_) {
        width += kDot + kDotTitleSpacing + metrics.horizontalAdvance(item.title);
    }
    width += connectorCount() * (kConnectorWidth + 2 * kItemSpacing);
    return {static_cast<int>(std::ceil(width)) + 1, static_cast<int>(kDot)};
}

void OnboardingStepIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(titleFont());
    const qreal middle = height() / 2.0;
    qreal x = 0;
    for (qsizetype index = 0; index < items_.size(); ++index) {
        const Item& item = items_[index];
        const QRectF dot(x, middle - kDot / 2, kDot, kDot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(item.reached ? RootTheme::accent() : ui::blackAt(0.08));
        painter.drawEllipse(dot);
        painter.setFont(ui::systemFont(12, ui::FontWeight::bold));
        painter.setPen(item.reached ? QColor(Qt::white) : RootTheme::secondaryText());
        painter.drawText(dot, Qt::AlignCenter, QString::number(index + 1));
        x = dot.right() + kDotTitleSpacing;
        const qreal titleWidth = metrics.horizontalAdvance(item.title);
        painter.setFont(titleFont());
        painter.setPen(item.current ? RootTheme::primaryText() : RootTheme::secondaryText());
        painter.drawText(QRectF(x, 0, titleWidth + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.title);
        x += titleWidth;
        if (index + 1 < items_.size()) {
            x += kItemSpacing;
            painter.fillRect(QRectF(x, middle - 0.5, kConnectorWidth, 1), ui::blackAt(0.08));
            x += kConnectorWidth + kItemSpacing;
        }
    }
}

} // namespace vellomark
