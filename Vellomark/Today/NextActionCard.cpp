/*
 * Draws one task as a card of fixed height and passes its clicks on to callbacks. setTask stores
 * the task, the time and the loading flag, and refresh pushes them into the child widgets; a
 * language change runs the same refresh. A click changes nothing on the card by itself: the
 * outcome shows once setTask is called again. Hover runs apart from this, as an animated value
 * between 0 and 1 that both the card's painting and its shadow read.
 */
#include "Today/NextActionCard.h"

#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/Clock.h"
#include "Core/OutsideText.h"
#include "Today/AgentRunPill.h"
#include "Today/TaskDueSummary.h"
#include "Today/TaskPrioritySummary.h"
#include "Today/TaskSourcePill.h"
#include "UI/Accessibility.h"
#include "UI/ActivityIndicator.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/PlainText.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TaskPriorityStyle.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace vellomark {

namespace {

constexpr qreal kCornerRadius = 8;
constexpr int kHorizontalPadding = 18;
// Margin around the card that the shadow may paint in. The underlay, the blurred layer and the
// rectangle it is drawn into all have to use the same value, or the shadow would no longer line up
// with the card.
constexpr int kShadowOverflow = 30;

} // namespace

// The circle that completes the task: a 34-point box whose hit area is the inscribed circle.
class NextActionCard::CompleteButton final : public QAbstractButton {
public:
    explicit CompleteButton(NextActionCard* card) : QAbstractButton(card), card_(card)
    {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        ui::makeKeyboardButton(this, ui::RingShape::ellipse());
        ui::AccessibleTraits traits;
        traits.role = QAccessible::CheckBox;
        // Name and checked state are functions over the card, not values, so they follow the task
        // that setTask puts in.
        traits.name = [card] { return ui::singleLineText(card->task().title); };
        traits.checked = [card] { return card->task().status == TodoTaskStatus::Done; };
        ui::setAccessibleTraits(this, std::move(traits));
    }

protected:
    bool hitButton(const QPoint& pos) const override
    {
        // Compares squared distances, which needs no root. A press 12 right and 12 down of the
        // centre gives 288, within 289, and counts; 13 and 13 gives 338 and misses.
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        return d.x() * d.x() + d.y() * d.y() <= 17.0 * 17.0;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) {
            painter.setOpacity(0.45);
        }
        const QPointF centre = QRectF(rect()).center();
        QPen pen(card_->circleColor(), 1.8);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so a radius of 11.1 plus half the 1.8 stroke puts the
        // outer edge 12 points from the centre.
        painter.drawEllipse(centre, 12 - 0.9, 12 - 0.9);
        if (card_->task().status == TodoTaskStatus::Done) {
            ui::paintSymbol(painter, QRectF(rect()), QStringLiteral("checkmark"), 10,
                            ui::srgb(0.13, 0.79, 0.59), ui::FontWeight::bold);
        }
    }

private:
    NextActionCard* card_;
};

NextActionCard::NextActionCard(const AgentRunStore& runs, ui::LanguageSource& language, const Clock& clock,
                               Callbacks callbacks, QWidget* parent)
    : QWidget(parent), runs_(runs), language_(language), clock_(clock), callbacks_(std::move(callbacks)),
      hover_(this, HoverAmount{}, [this] {
          // The shadow is painted through the underlay, so updating the card alone would leave it
          // behind the animation. The underlay is made late in the constructor, hence the test.
          update();
          if (underlay_) {
              underlay_->update();
          }
      })
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
    row->setSpacing(16);

    complete_ = new CompleteButton(this);
    connect(complete_, &QAbstractButton::clicked, this, [this] {
        // Callbacks are optional: calling an empty std::function would throw, so an unset one
        // makes the click do nothing.
        if (callbacks_.onComplete) {
            callbacks_.onComplete();
        }
    });
    row->addWidget(complete_);
    // The children start from a default task and an empty time; setTask brings the real values.
    source_ = new TaskSourcePill(language_, task_.source, this);
    row->addWidget(source_);

    auto* text = new QVBoxLayout;
    text->setSpacing(9);
    text->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one after the facts share the spare height, which centres the title and
    // facts vertically.
    text->addStretch(1);
    title_ =
        new ui::TextLabel(ui::systemFont(17, ui::FontWeight::bold), VellomarkTheme::primaryText(), 1, this);
    text->addWidget(title_);
    auto* facts = new QHBoxLayout;
    facts->setSpacing(12);
    facts->setContentsMargins(0, 0, 0, 0);
    agent_ = new AgentRunPill(runs_, language_, QUuid(), now_, this);
    facts->addWidget(agent_);
    due_ = new TaskDueSummary(language_, clock_, QDateTime(), TodoTaskDeadlineState::None, this);
    facts->addWidget(due_);
    priority_ = new TaskPrioritySummary(language_, task_.priority, false, this);
    facts->addWidget(priority_);
    // Takes the spare width, so the facts stay packed to the left when some of them are hidden.
    facts->addStretch(1);
    text->addLayout(facts);
    text->addStretch(1);
    // The only stretching item of the row: the text takes the leftover width and the buttons stay
    // at the right edge.
    row->addLayout(text, 1);

    spinner_ = new ui::ActivityIndicator(this);
    row->addWidget(spinner_);
    edit_ = new RowIconButton(
        QStringLiteral("pencil"), [](const AppCopy& copy) { return copy.pick("Edit", "编辑"); },
        RowIconButton::Role::none, language_, this);
    connect(edit_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onEdit) {
            callbacks_.onEdit();
        }
    });
    row->addWidget(edit_);
    delete_ = new RowIconButton(
        QStringLiteral("trash"), [](const AppCopy& copy) { return copy.pick("Delete", "删除"); },
        RowIconButton::Role::destructive, language_, this);
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onDelete) {
            callbacks_.onDelete();
        }
    });
    row->addWidget(delete_);

    underlay_ =
        new ui::DecorationUnderlay(this, kShadowOverflow, [this](QPainter& painter, const QRectF& target) {
            paintShadow(painter, target);
        });
    // Set up after the children because refresh reaches into them.
    ui::applyLanguage(
        this, [this](const AppCopy&) { refresh(); }, language_);
}

NextActionCard::~NextActionCard() = default;

QAbstractButton* NextActionCard::completeButton() const
{
    return complete_;
}

// Overdue is judged against the `now` given here, not a running clock, so the card turns red only
// when a later call brings a later time.
void NextActionCard::setTask(const TodoTask& task, const QDateTime& now, bool isLoading)
{
    task_ = task;
    now_ = now;
    isLoading_ = isLoading;
    refresh();
}

bool NextActionCard::isOverdue() const
{
    return task_.deadlineState(now_, kDueSoonInterval) == TodoTaskDeadlineState::Overdue;
}

// Overdue wins over priority: a late task's circle has the danger colour whatever its priority.
QColor NextActionCard::circleColor() const
{
    return isOverdue() ? VellomarkTheme::danger() : ui::priorityColor(task_.priority);
}

QColor NextActionCard::titleColor() const
{
    return isOverdue() ? VellomarkTheme::danger() : VellomarkTheme::primaryText();
}

void NextActionCard::refresh()
{
    const TodoTaskDeadlineState state = task_.deadlineState(now_, kDueSoonInterval);
    complete_->setEnabled(!isLoading_);
    // Qt repaints on setEnabled only when the flag changes, but the circle's colour and tick come
    // from the task, so a repaint is asked for each time.
    complete_->update();
    source_->setSource(task_.source);
    title_->setText(isolatedText(task_.title));
    title_->setColor(titleColor());
    agent_->setTask(task_.id, now_);
    due_->setVisible(task_.dueAt.has_value());
    // Without a due time the summary is hidden above and keeps its old value, as there is nothing
    // to read.
    if (task_.dueAt) {
        due_->setDue(*task_.dueAt, state);
    }
    priority_->setPriority(task_.priority, isOverdue());
    // While loading, the spinner takes the place of the edit and delete buttons, so the task
    // cannot be changed from the card a second time.
    spinner_->setVisible(isLoading_);
    edit_->setVisible(!isLoading_);
    delete_->setVisible(!isLoading_);
    // The card's buttons say which task they act on, as the table's rows do.
    const AppCopy copy = language_.copy();
    const QString title = ui::singleLineText(task_.title);
    edit_->setAccessibleName(ui::actionOn(copy.pick("Edit", "编辑"), title));
    delete_->setAccessibleName(ui::actionOn(copy.pick("Delete", "删除"), title));
    // The check box is told of as it changes, not at every refresh of the card.
    const bool done = task_.status == TodoTaskStatus::Done;
    // exchange stores the new value and returns the old one. After a false, refreshes with true,
    // true and false notify on the first and third only.
    if (std::exchange(toldDone_, done) != done) {
        QAccessible::State changed;
        // Marks which state changed, not its new value, so it is true when the box is unchecked as
        // well.
        changed.checked = true;
        ui::notifyAccessibleState(complete_, changed);
    }
    update();
}

void NextActionCard::enterEvent(QEnterEvent* event)
{
    hover_.setTarget({1}, kHoverAnimationMs);
    QWidget::enterEvent(event);
}

void NextActionCard::leaveEvent(QEvent* event)
{
    hover_.setTarget({0}, kHoverAnimationMs);
    QWidget::leaveEvent(event);
}

// At rest the values are opacity 0.06, blur 10 and offset 4; fully hovered they are 0.14, 18 and
// 7. The last is 8 less the 1 point of rise, because the shadow is placed from the resting card
// and not from the raised one.
ui::ShadowSpec NextActionCard::shadowFor(qreal hover)
{
    // The hovered card rises by a point; its shadow grows, darkens and falls further. The
    // shadow is cast from where the card rests, its offset counting the rise.
    return {ui::withOpacity(VellomarkTheme::accent(), ui::mixReals(0.06, 0.14, hover)),
            ui::mixReals(10, 18, hover), QPointF(0, ui::mixReals(4, 8, hover) - hover)};
}

ui::NinePatch NextActionCard::shadowLayer(QSize size, qreal hover, qreal dpr)
{
    return ui::roundedRectShadow(size, kCornerRadius, shadowFor(hover), kShadowOverflow, dpr);
}

void NextActionCard::paintShadow(QPainter& painter, const QRectF& target) const
{
    // Blurring is the dearest part of painting the card, and the shadow changes only with the
    // card's size and hover: the last one blurred is kept, for this card and the next page's.
    struct Blurred {
        QSize size;
        // No hover value is negative and no device ratio is 0, so the first paint finds no match
        // and blurs.
        qreal hover = -1;
        qreal dpr = 0;
        ui::NinePatch layer;
    };
    // One entry shared by all cards, without a lock, which holds as long as painting stays on the
    // GUI thread. Cards of different sizes painted in turn would each blur again.
    static Blurred last;
    const qreal h = hover_.shown().value;
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded outwards to whole points, so the size can be compared exactly and tiny fractions do
    // not cause a new blur.
    const QRect card = target.toAlignedRect();
    // Exact comparison of the reals is enough: a settled hover gives the same number at each
    // paint, while every new step of the animation needs its own shadow anyway.
    if (last.size != card.size() || last.hover != h || last.dpr != dpr) {
        last = {card.size(), h, dpr, shadowLayer(card.size(), h, dpr)};
    }
    // The layer includes the margin on all sides, so a card of 400 by 80 draws it into 460 by 140.
    last.layer.draw(painter,
                    card.adjusted(-kShadowOverflow, -kShadowOverflow, kShadowOverflow, kShadowOverflow));
}

void NextActionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = hover_.shown().value;
    // The hovered card rises by a point; its content stays where the layout put it.
    const QRectF card = QRectF(rect()).adjusted(0.55, 0.55, -0.55, -0.55).translated(0, -h);
    const QPainterPath shape = ui::continuousRoundedRect(card, kCornerRadius);
    // Filled before the outline is drawn, or the fill would cover the inner half of the stroke.
    painter.fillPath(shape, ui::whiteAt(ui::mixReals(0.78, 0.92, h)));
    // Half of this 1.1 width is the 0.55 inset of the card above, which keeps the resting outline
    // within the widget's edges.
    painter.setPen(QPen(ui::withOpacity(VellomarkTheme::accent(), ui::mixReals(0.56, 0.68, h)), 1.1));
    painter.drawPath(shape);
}

} // namespace vellomark
