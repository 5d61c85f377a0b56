/*
 * Builds the pill, button and message once in the constructor from the two flags, then paints the
 * card behind them. The granted flag alone is kept, because paintEvent needs it to pick the tint;
 * the failed-check flag matters just while the message is chosen. Nothing here updates the widgets
 * afterwards, so showing a changed permission takes a new callout.
 */
#include "MainWindow/OnboardingPermissionCallout.h"

#include "MainWindow/OnboardingStatusPill.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// Built on the first call and then shared, so repaints don't construct the colour again.
const QColor& systemGreen()
{
    static const QColor color = ui::srgb(0.2, 0.78, 0.35);
    return color;
}

} // namespace

OnboardingPermissionCallout::OnboardingPermissionCallout(bool isGranted, bool didCheckFail,
                                                         std::function<void()> onOpenSettings,
                                                         const AppCopy& copy, QWidget* parent)
    : QWidget(parent), isGranted_(isGranted)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    pill_ = isGranted ? new OnboardingStatusPill(copy.pick("Permission ready", "权限已就绪"),
                                                 OnboardingStatusPillStyle::ready, this)
                      : new OnboardingStatusPill(copy.pick("Permission needed", "需要权限"),
                                                 OnboardingStatusPillStyle::warning, this);
    auto* button = new VellomarkModalButton(VellomarkModalButtonKind::ghost,
                                            copy.pick("Open Privacy Settings", "打开隐私设置"), this);
    button->setSymbol(QStringLiteral("gearshape"));
    button->setEnabled(!isGranted);
    // The callback is moved into the lambda, so the constructor must not use its parameter after
    // this point. An empty callback is accepted and makes the click do nothing.
    connect(button, &QAbstractButton::clicked, this, [onOpenSettings = std::move(onOpenSettings)] {
        if (onOpenSettings) {
            onOpenSettings();
        }
    });
    settings_ = button;
    row->addWidget(pill_, 0, Qt::AlignVCenter);
    row->addWidget(button, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the pill and button together at the leading
    // edge.
    row->addStretch(1);
    column->addLayout(row);
    message_ =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::medium), RootTheme::secondaryText(), 0, this);
    // Granted is tested first and so wins over a failed check: with both flags true, the ready
    // message is shown.
    if (isGranted) {
        message_->setText(copy.pick("Vellomark can start capture as soon as you finish the guide.",
                                    "完成引导后，Vellomark 就可以直接开始框选捕获。"));
    } else if (didCheckFail) {
        message_->setText(copy.pick(
            "Vellomark still cannot see the permission. Confirm the toggle is enabled, then "
            "restart the app if the system asks for it.",
            "Vellomark 还未检测到权限。请确认开关已开启；如果系统提示需要重启，请重启应用后继续。"));
    } else {
        message_->setText(
            copy.pick("Opening the privacy pane now keeps the first capture from being interrupted later.",
                      "现在先打开隐私设置授权，后面第一次框选时就不会被打断。"));
    }
    column->addWidget(message_);
}

void OnboardingPermissionCallout::paintEvent(QPaintEvent*)
{
    // Qt paints a parent before its children, so the card ends up beneath the pill, button and
    // message.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill =
        isGranted_ ? ui::withOpacity(systemGreen(), 0.08) : ui::withOpacity(ui::systemOrange(), 0.1);
    const QColor stroke =
        isGranted_ ? ui::withOpacity(systemGreen(), 0.16) : ui::withOpacity(ui::systemOrange(), 0.2);
    ui::paintRoundedCard(painter, QRectF(rect()), 8, fill, stroke);
}

} // namespace vellomark
