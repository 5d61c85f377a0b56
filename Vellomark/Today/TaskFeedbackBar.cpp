#include "Today/TaskFeedbackBar.h"

#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/TextLabel.h"
#include "UI/Transition.h"
#include "UI/VellomarkTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace vellomark {

namespace {

constexpr qreal kCornerRadius = 8;
constexpr qreal kShadowRadius = 14;

} // namespace

TaskFeedbackBar::TaskFeedbackBar(ui::LanguageSource& language, std::function<void()> onUndo, QWidget* parent)
    : QWidget(parent), onUndo_(std::move(onUndo))
{
    setMaximumWidth(kMaximumWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    message_ =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::medium), VellomarkTheme::primaryText(), 1, this);
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(message_, 1);
    auto* undo = new QPushButton(this);
    undo->setFlat(true);
    undo->setCursor(Qt::PointingHandCursor);
    ui::makeKeyboardButton(undo, ui::RingShape::roundedRect(4));
    undo->setFont(ui::systemFont(13, ui::FontWeight::semibold));
    undo->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 0; }")
            .arg(VellomarkTheme::accent().name()));
    ui::applyLanguage(
        undo, [undo](const AppCopy& copy) { undo->setText(copy.pick("Undo", "撤销")); }, language);
    connect(undo, &QAbstractButton::clicked, this, [this] {
        if (onUndo_) {
            onUndo_();
        }
    });
    undo_ = undo;
    row->addWidget(undo_);
    new ui::DecorationUnderlay(this, kShadowRadius * 2, [](QPainter& painter, const QRectF& target) {
        ui::paintShadow(painter, ui::continuousRoundedRect(target, kCornerRadius),
                        {ui::blackAt(0.10), kShadowRadius, {0, 8}}, target.adjusted(-40, -40, 40, 40));
    });
    setFeedback(std::nullopt);
}

void TaskFeedbackBar::setFeedback(const std::optional<TaskFeedback>& feedback)
{
    message_->setText(feedback ? feedback->message : QString());
    undo_->setVisible(feedback && feedback->action.has_value());
    setVisible(feedback.has_value());
}

QColor TaskFeedbackBar::fill()
{
    // White at 0.94 over the page's background, as the panel looked over an empty page.
    return ui::mixColors(VellomarkTheme::appBackground(), Qt::white, 0.94);
}

QString TaskFeedbackBar::message() const
{
    return message_->text();
}

void TaskFeedbackBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A light panel standing in for the frosted material. Without a blur nothing may show
    // through, or the rows beneath would run into the message: the fill is opaque.
    ui::paintRoundedCard(painter, QRectF(rect()), kCornerRadius, fill(), ui::blackAt(0.06));
}

} // namespace vellomark
