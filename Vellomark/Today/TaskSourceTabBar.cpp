/*
 * Draws the row of source tabs and keeps track of the selected one. A click runs setSelectedTab(),
 * which stores the tab, gives each button its new look to animate towards and informs the keyboard
 * group; after that the owner's callback runs. A direct call to setSelectedTab() does the same
 * without the callback, so an owner can set the selection without being called back.
 */
#include "Today/TaskSourceTabBar.h"

#include "Today/RowIconButton.h"
#include "Today/TaskSourceTabLayoutPolicy.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/KeyboardGroup.h"
#include "UI/PlainText.h"
#include "UI/Transition.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

namespace {

// A tab is 20 + 12 + 2 = 34 points high, and paintEvent() uses the same constants to put the
// underline at 32.
constexpr int kTitleHeight = 20;
constexpr int kUnderlineHeight = 2;
constexpr int kTitleToUnderline = 12;

} // namespace

class TaskSourceTabBar::TabButton final : public QAbstractButton {
public:
    TabButton(TaskSourceTabBar* bar, TaskSourceTab tab)
        : QAbstractButton(bar), bar_(bar), tab_(tab), look_(this, HoverAmount{}, [this] { update(); })
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kTitleHeight + kTitleToUnderline + kUnderlineHeight);
        // The width depends on the title, so it has to be set again together with the text for
        // each language.
        ui::applyLanguage(
            this,
            [this](const AppCopy& copy) {
                const QString text = title(tab_, copy);
                ui::setPlainToolTip(this, text);
                setText(text);
                setAccessibleName(spokenTitle(tab_, copy));
                setAccessibleDescription(spokenTitle(tab_, copy));
                setFixedWidth(static_cast<int>(TaskSourceTabLayoutPolicy::width(text)));
                update();
            },
            bar->language_);
    }

    TaskSourceTab tab() const { return tab_; }
    void setSelectedLook(bool selected, int durationMs)
    {
        look_.setTarget({selected ? 1.0 : 0.0}, durationMs);
    }
    bool isSelectedLook() const { return look_.target().value > 0; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = look_.shown().value;
        // The weight follows the target and so switches at once, while the text colour and the
        // underline follow the shown value and fade.
        const bool bold = look_.target().value > 0;
        const QFont font = ui::systemFont(14, bold ? ui::FontWeight::bold : ui::FontWeight::semibold);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(ui::mixColors(VellomarkTheme::primaryText(), VellomarkTheme::accent(), s));
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, width());
        painter.drawText(QPointF((width() - metrics.horizontalAdvance(shown)) / 2,
                                 kTitleHeight / 2.0 - metrics.height() / 2 + metrics.ascent()),
                         shown);
        painter.fillRect(QRectF(0, kTitleHeight + kTitleToUnderline, width(), kUnderlineHeight),
                         ui::withOpacity(VellomarkTheme::accent(), s));
    }

private:
    TaskSourceTabBar* bar_;
    TaskSourceTab tab_;
    ui::LookTransition<HoverAmount> look_;
};

TaskSourceTabBar::TaskSourceTabBar(ui::LanguageSource& language, TaskSourceTab selected,
                                   std::function<void(TaskSourceTab)> onSelect, QWidget* parent)
    : QWidget(parent), language_(language), selected_(selected), onSelect_(std::move(onSelect))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the tabs clear of the hairline the bar paints along its last
    // point.
    row->setContentsMargins(8, 0, 6, 1);
    row->setSpacing(14);
    // button() finds a tab by its enum value, so this list must hold the tabs in the order of
    // their values, starting at 0.
    for (const TaskSourceTab tab : kAllTaskSourceTabs) {
        auto* button = new TabButton(this, tab);
        // A duration of 0, since there is no earlier selection to fade from.
        button->setSelectedLook(tab == selected_, 0);
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            // The selection is stored before the callback runs, so an owner that reads
            // selectedTab() there gets the new tab.
            setSelectedTab(tab);
            if (onSelect_) {
                onSelect_(tab);
            }
        });
        buttons_.append(button);
        row->addWidget(button);
    }
    row->addStretch(1);
    group_ = new ui::KeyboardGroup(
        this, Qt::Horizontal, [](const AppCopy& copy) { return copy.pick("Task sources", "任务来源"); },
        language_);
    group_->setMembers(QList<QAbstractButton*>(buttons_.begin(), buttons_.end()),
                       ui::RingShape::roundedRect(4));
    group_->setSelection([this](const QAbstractButton* button) {
        // The cast holds because setMembers() was given only TabButtons. The answer comes from
        // selected_, which is why selectionChanged() must follow a change to it.
        return static_cast<const TabButton*>(button)->tab() == selected_;
    });
}

void TaskSourceTabBar::setSelectedTab(TaskSourceTab tab)
{
    selected_ = tab;
    for (TabButton* button : buttons_) {
        button->setSelectedLook(button->tab() == tab, kSelectAnimationMs);
    }
    // group_ stays null until the constructor has built the buttons.
    if (group_ != nullptr) {
        group_->selectionChanged();
    }
}

QAbstractButton* TaskSourceTabBar::button(TaskSourceTab tab) const
{
    // value() gives null for an index outside the list.
    return buttons_.value(static_cast<qsizetype>(tab));
}

void TaskSourceTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), ui::blackAt(0.1));
}

} // namespace vellomark
