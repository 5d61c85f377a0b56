#include "Today/TaskFeedbackBar.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/TextLabel.h"
#include "UI/Transition.h"
#include "UI/VellomarkTheme.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace vellomark {

namespace {

constexpr qreal kCornerRadius = 8;
constexpr qreal kShadowRadius = 14;

enum class TabKey { none, forward, backward };

TabKey tabKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress) {
        return TabKey::none;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && modifiers == Qt::ShiftModifier)) {
        return TabKey::backward;
    }
    return key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier ? TabKey::forward : TabKey::none;
}

} // namespace

TaskFeedbackBar::TaskFeedbackBar(ui::LanguageSource& language, std::function<void()> onUndo, QWidget* parent)
    : QWidget(parent), onUndo_(std::move(onUndo))
{
    setMaximumWidth(kMaximumWidth);
    // A screen reader hears each message as it appears, and finds Undo inside it.
    ui::AccessibleTraits traits;
    traits.role = QAccessible::Notification;
    traits.name = [this] { return message(); };
    ui::setAccessibleTraits(this, std::move(traits));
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
    // The button has no padding: its ring stands off from the text rather than touch it.
    ui::makeKeyboardButton(undo, ui::RingShape::roundedRect(5).standingOff(4));
    undo->setFont(ui::systemFont(13, ui::FontWeight::semibold));
    undo->setStyleSheet(
        QStringLiteral(
            "QPushButton { border: none; outline: none; background: transparent; color: %1; padding: 0; }")
            .arg(VellomarkTheme::accent().name()));
    ui::applyLanguage(
        undo, [undo](const AppCopy& copy) { undo->setText(copy.pick("Undo", "撤销")); }, language);
    connect(undo, &QAbstractButton::clicked, this, [this] {
        if (onUndo_) {
            onUndo_();
        }
    });
    undo_ = undo;
    undo_->installEventFilter(this);
    row->addWidget(undo_);
    new ui::DecorationUnderlay(this, kShadowRadius * 2, [](QPainter& painter, const QRectF& target) {
        ui::paintShadow(painter, ui::continuousRoundedRect(target, kCornerRadius),
                        {ui::blackAt(0.10), kShadowRadius, {0, 8}}, target.adjusted(-40, -40, 40, 40));
    });
    setFeedback(std::nullopt);
}

void TaskFeedbackBar::setFeedback(const std::optional<TaskFeedback>& feedback)
{
    const bool offersUndoNow = feedback && feedback->action.has_value();
    const bool replacing = feedback && !isHidden();
    // Undo going away with the focus on it gives the focus back to where the keyboard was
    // before it reached Undo, not to whatever follows in the window.
    if (!offersUndoNow && undo_->hasFocus()) {
        returnFocusToOrigin();
    }
    // The origin belongs to the message it came with.
    setKeyboardOrigin(nullptr);
    message_->setText(feedback ? feedback->message : QString());
    undo_->setVisible(offersUndoNow);
    if (feedback) {
        // A screen reader says the name it last heard for the bar: it hears the new one before
        // the bar shows, or it would announce the previous message.
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        ui::sendAccessibleEvent(&renamed);
    }
    setVisible(feedback.has_value());
    if (replacing) {
        // Showing the bar announces its first message; a newer one in its place is announced
        // as the bar appearing again.
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        ui::sendAccessibleEvent(&shown);
    }
    if (feedback) {
        emit announced(feedback->message);
    }
}

void TaskFeedbackBar::setKeyboardOrigin(QWidget* origin)
{
    if (origin_ == origin) {
        return;
    }
    if (origin_ != nullptr) {
        origin_->removeEventFilter(this);
    }
    origin_ = origin;
    if (origin_ != nullptr) {
        origin_->installEventFilter(this);
    }
}

bool TaskFeedbackBar::offersUndo() const
{
    return isVisible() && undo_->isVisible() && undo_->isEnabled();
}

void TaskFeedbackBar::returnFocusToOrigin()
{
    if (origin_ != nullptr && origin_->isVisible() && origin_->isEnabled()) {
        ui::markKeyboardFocusChange(origin_);
        origin_->setFocus(Qt::OtherFocusReason);
    }
}

bool TaskFeedbackBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == undo_ && event->type() == QEvent::FocusOut) {
        cameFromOrigin_ = false;
    }
    const TabKey tab = tabKey(event);
    if (tab == TabKey::none || passingTab_ || !offersUndo()) {
        return QWidget::eventFilter(watched, event);
    }
    if (watched == origin_ && tab == TabKey::forward) {
        undo_->setFocus(Qt::TabFocusReason);
        cameFromOrigin_ = true;
        return true;
    }
    // Undo reached from the origin leads back to it; reached along the window, it is a Tab stop
    // like any other.
    if (watched == undo_ && cameFromOrigin_ && origin_ != nullptr && origin_->isVisible() &&
        origin_->isEnabled()) {
        returnFocusToOrigin();
        if (tab == TabKey::forward) {
            // On from the origin, as if Undo had not been in the way.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            passingTab_ = true;
            QCoreApplication::sendEvent(origin_, &press);
            passingTab_ = false;
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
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
