/*
 * Builds a card with a fixed heading and two count pills. The heading's two texts are set once,
 * with functions that pick the wording for a language; the pills are filled by refresh(), which
 * runs at the end of construction and again on each run or language change.
 */
#include "Today/AgentSourceToolbar.h"

#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Today/TaskMetaPill.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellomark {

AgentSourceToolbar::AgentSourceToolbar(const AgentRunStore& runs, ui::LanguageSource& language,
                                       QWidget* parent)
    : QWidget(parent), runs_(runs), language_(language)
{
    // The fixed vertical policy holds the bar to its size hint, but never below 64 pixels.
    setMinimumHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(new ui::SymbolView(QStringLiteral("terminal"), 17, VellomarkTheme::accent(),
                                      ui::FontWeight::bold, QSize(20, 20), this));
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* title =
        new ui::TextLabel(ui::systemFont(15, ui::FontWeight::bold), VellomarkTheme::primaryText(), 1, this);
    title->setText([](const AppCopy& copy) { return copy.pick("Local Agent tasks", "本机 Agent 自动任务"); },
                   language_);
    auto* subtitle = new ui::TextLabel(ui::systemFont(12, ui::FontWeight::semibold),
                                       VellomarkTheme::secondaryText(), 1, this);
    subtitle->setText(
        [](const AppCopy& copy) {
            return copy.pick("Turns are added automatically; terminal state comes from official hooks",
                             "回合开始自动加入；终态由官方 Hook 驱动");
        },
        language_);
    text->addWidget(title);
    text->addWidget(subtitle);
    // The texts take the spare width, which keeps the pills at the far end of the row.
    row->addLayout(text, 1);
    running_ = new TaskMetaPill(this);
    unread_ = new TaskMetaPill(this);
    row->addWidget(running_);
    row->addWidget(unread_);
    connect(&runs_, &AgentRunStore::runsChanged, this, &AgentSourceToolbar::refresh);
    connect(&language_, &ui::LanguageSource::languageChanged, this, &AgentSourceToolbar::refresh);
    // Both pills exist by now; refresh() uses them without a check.
    refresh();
}

// Rebuilds both looks from scratch, so no count or wording from an earlier language is left. With
// two active runs and no unread reminder, the first pill reads "Running 2" and the second is
// hidden; with no active runs the first still shows, as "Running 0".
void AgentSourceToolbar::refresh()
{
    const AppCopy copy = language_.copy();
    TaskMetaPill::Look running;
    running.text = copy.pick("Running ", "运行中 ") + QString::number(runs_.activeRuns().size());
    running.foreground = VellomarkTheme::accent();
    running.background = ui::withOpacity(VellomarkTheme::accent(), 0.1);
    running_->setLook(running);

    const auto unreadCount = runs_.reminderRuns(AgentRunReminderState::Unread).size();
    TaskMetaPill::Look unread;
    unread.text = copy.pick("Unread ", "未读 ") + QString::number(unreadCount);
    unread.foreground = VellomarkTheme::warning();
    unread.background = ui::withOpacity(VellomarkTheme::warning(), 0.1);
    unread.systemImage = QStringLiteral("circle.fill");
    unread_->setLook(unread);
    unread_->setVisible(unreadCount > 0);
}

// Qt paints a widget before its children, so the card lies behind the texts and pills.
void AgentSourceToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintRoundedCard(painter, QRectF(rect()), 8, ui::whiteAt(0.76),
                         ui::withOpacity(VellomarkTheme::accent(), 0.18));
}

} // namespace vellomark
