/*
 * Keeps two text lines, one for the store and one for the settings, and works out from their
 * problems and a shared dismissed_ flag whether the bar shows. The problem setters save the new
 * state, mark a line untold when its problem is news, and then call refresh(), which sets the
 * visibility anew. Alerts go through tellNewLines(), reached from refresh() while the bar is on
 * the screen and from showEvent() otherwise, and are sent later from the event loop. News on
 * either line reopens the bar for both.
 */
#include "MainWindow/SavingProblemNotice.h"

#include "Core/AppCopy.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/SymbolButton.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

namespace vellomark {
namespace {

QColor noticeFill()
{
    return ui::srgb(1.0, 0.95, 0.86);
}

QColor noticeText()
{
    return ui::srgb(0.45, 0.27, 0.02);
}

QColor noticeAccent()
{
    return ui::srgb(0.93, 0.55, 0.08);
}

} // namespace

SavingProblemNotice::SavingProblemNotice(ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), language_(language)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 9, 10, 9);
    layout->setSpacing(10);
    layout->addWidget(new ui::SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 15, noticeAccent(),
                                         ui::FontWeight::regular, QSize(18, 18), this),
                      0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // The lambda captures the notice, not the values, so it reads problem_ and file_ as they are
    // when it is called.
    storeLine_.label =
        makeLine([this](const AppCopy& copy) { return copy.localStoreSavingProblem(problem_, file_); });
    settingsLine_.label = makeLine(
        [this](const AppCopy& copy) { return copy.settingsNotKept(settingsProblem_, settingsFile_); });
    lines->addWidget(storeLine_.label);
    lines->addWidget(settingsLine_.label);
    layout->addLayout(lines, 1);
    close_ = new ui::SymbolButton(QStringLiteral("xmark"), 10, ui::FontWeight::bold, noticeText(),
                                  QSize(22, 22), this);
    close_->setBackdrop(ui::SymbolButton::Backdrop::circle, ui::blackAt(0.06));
    ui::setAccessibleText(
        close_, [](const AppCopy& copy) { return copy.pick("Close Notice", "关闭提示"); }, {}, language_);
    // Closing hides both lines together but keeps the stored problems, so a repeated report of the
    // same one does not reopen the bar.
    connect(close_, &QAbstractButton::clicked, this, [this] {
        dismissed_ = true;
        refresh();
    });
    layout->addWidget(close_, 0, Qt::AlignTop);
    // With both problems at None this hides the bar explicitly, so showing the parent window does
    // not bring it up.
    refresh();
}

ui::TextLabel* SavingProblemNotice::makeLine(ui::TextProvider text)
{
    auto* line = new ui::TextLabel(ui::systemFont(13, ui::FontWeight::medium), noticeText(), 0, this);
    line->setText(std::move(text), language_);
    // Heard as an alert, with the line's whole text.
    ui::exposeText(
        line, [line] { return line->text(); }, QAccessible::AlertMessage);
    return line;
}

void SavingProblemNotice::setProblem(LocalStoreSavingProblem problem)
{
    if (problem == problem_) {
        return;
    }
    // A new problem (or the same one after saving worked again) is news again.
    problem_ = problem;
    if (problem != LocalStoreSavingProblem::None) {
        dismissed_ = false;
    }
    // Comes before refresh(), which relies on untold to queue the alert and clears it again when
    // the problem is gone.
    lineChanged(storeLine_, problem != LocalStoreSavingProblem::None);
    refresh();
}

void SavingProblemNotice::setFile(const QString& file)
{
    // A new file name changes the wording alone: dismissed_ and the visibility stay as they are.
    file_ = file;
    lineChanged(storeLine_, false);
}

void SavingProblemNotice::setSettingsProblem(const SettingsFileProblem& problem, const QString& settingsFile)
{
    if (problem == settingsProblem_ && settingsFile == settingsFile_) {
        return;
    }
    // Another reason (or the same one after saving worked again) is news again.
    const bool news =
        problem.kind != SettingsFileProblem::Kind::None && problem.kind != settingsProblem_.kind;
    if (news) {
        dismissed_ = false;
    }
    // These are stored even without news: a change of detail or file within the same kind rewrites
    // the line but leaves a closed bar closed.
    settingsProblem_ = problem;
    settingsFile_ = settingsFile;
    lineChanged(settingsLine_, news);
    refresh();
}

QString SavingProblemNotice::text() const
{
    // isHidden() tests the widget's own flag, so the text is available before the window itself is
    // on the screen.
    if (isHidden()) {
        return {};
    }
    QStringList lines;
    for (const Line* line : {&storeLine_, &settingsLine_}) {
        if (!line->label->isHidden()) {
            lines << line->label->text();
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void SavingProblemNotice::lineChanged(Line& line, bool appeared)
{
    line.label->updateGeometry();
    line.label->update();
    if (appeared) {
        line.untold = true;
    } else if (!line.untold) {
        // A line heard already is renamed; one still to be told says its text as it is then.
        ui::notifyAccessibleName(line.label);
    }
}

void SavingProblemNotice::refresh()
{
    storeLine_.label->setVisible(problem_ != LocalStoreSavingProblem::None);
    settingsLine_.label->setVisible(settingsProblem_.kind != SettingsFileProblem::Kind::None);
    // A problem that went away before its alert was sent is not announced afterwards.
    for (Line* line : {&storeLine_, &settingsLine_}) {
        if (line->label->isHidden()) {
            line->untold = false;
        }
    }
    setVisible((problem_ != LocalStoreSavingProblem::None ||
                settingsProblem_.kind != SettingsFileProblem::Kind::None) &&
               !dismissed_);
    // False while the window is hidden, even after setVisible(true); showEvent() then does the
    // telling.
    if (isVisible()) {
        tellNewLines();
    }
}

void SavingProblemNotice::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tellNewLines();
}

// May be queued twice for one appearance, from showEvent() and from refresh(). The second call
// finds untold cleared and sends nothing.
void SavingProblemNotice::tellNewLines()
{
    if (!storeLine_.untold && !settingsLine_.untold) {
        return;
    }
    // Once the window is on the screen: the bar is shown as its window is, before the window
    // itself appears.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The bar may have been closed since the call was queued. untold stays set, so the
            // next showing tries again.
            if (!isVisible()) {
                return;
            }
            for (Line* line : {&storeLine_, &settingsLine_}) {
                if (!line->untold || !line->label->isVisible()) {
                    continue;
                }
                // Cleared even when no events are wanted, so a screen reader started later gets no
                // alert for an old line.
                line->untold = false;
                if (ui::accessibleEventsWanted()) {
                    QAccessibleEvent alert(line->label, QAccessible::Alert);
                    ui::sendAccessibleEvent(&alert);
                }
            }
        },
        Qt::QueuedConnection);
}

void SavingProblemNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), noticeFill());
    // A one-pixel rule along the bottom edge, over the fill: at height 40 it covers y = 39.
    painter.fillRect(QRect(0, height() - 1, width(), 1), ui::withOpacity(noticeAccent(), 0.45));
}

} // namespace vellomark
