/*
 * Shows the drafts of a TaskConfirmationState as a painted list under a row of column titles. The
 * pane keeps no copy of the drafts: row() builds a fresh CandidateReviewRow from the state
 * whenever the list needs to paint, describe or divide a row. Clicks and keyboard actions meet in
 * actOnRow(), which changes only the state. The state's signals then come back to repaint or
 * recount the rows, so nothing here updates the list directly after an action.
 */
#include "Confirmation/CandidateReviewListPane.h"

#include "Confirmation/Core/TaskConfirmationState.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PaintedRowList.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TaskPriorityStyle.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr int kPadding = 12;
constexpr int kHeaderHeight = 36;
constexpr int kRowSpacing = 8;
constexpr qreal kCornerRadius = 14;
// More rows than this need the scroll indicator.
constexpr int kRowsWithoutIndicator = 6;

struct HeaderColumn {
    int width; // 0: the remaining width
};
// The fixed widths add up to 300, so a header 560 wide leaves 260 for the Task column.
constexpr HeaderColumn kHeaderColumns[] = {{42}, {0}, {82}, {92}, {84}};

// The check box toggles whether draft `index` is kept; the rest of the row opens it.
void actOnRow(TaskConfirmationState& state, int index, CandidateReviewRow::Part part)
{
    // An index outside the current drafts is ignored, since at() must not be called with one.
    if (index < 0 || index >= state.drafts().size()) {
        return;
    }
    // The id is copied before the state is changed, so it does not depend on the drafts staying as
    // they are during the call.
    const QUuid id = state.drafts().at(index).id;
    if (part == CandidateReviewRow::Part::checkBox) {
        state.toggleIncluded(id);
    } else {
        state.setSelectedDraftID(id);
    }
}

// The column titles: a decorative check-box symbol, then Task, Priority, Due, Confidence.
class CandidateHeader : public QWidget {
public:
    CandidateHeader(ui::LanguageSource& language, QWidget* parent) : QWidget(parent), language_(language)
    {
        setFixedHeight(kHeaderHeight);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&language_, &ui::LanguageSource::languageChanged, this, [this] { update(); });
    }

    // Static, so that headerTitles() returns the very strings that are painted. The order must
    // follow kHeaderColumns from its second entry on.
    static QStringList titles(const AppCopy& copy)
    {
        return {copy.pick("Task", "任务"), copy.pick("Priority", "优先级"), copy.pick("Due", "截止"),
                copy.pick("Confidence", "置信度")};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = ui::systemFont(13, ui::FontWeight::bold);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(VellomarkTheme::primaryText());
        const QStringList texts = titles(language_.copy());
        int fixed = 0;
        for (const HeaderColumn& column : kHeaderColumns) {
            fixed += column.width;
        }
        qreal x = 0;
        const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        for (std::size_t i = 0; i < std::size(kHeaderColumns); ++i) {
            // A width of 0 marks the column that takes the rest; it falls to 0 when the header is
            // narrower than the fixed columns together.
            const qreal columnWidth =
                kHeaderColumns[i].width > 0 ? kHeaderColumns[i].width : std::max(0, width() - fixed);
            if (i == 0) {
                ui::paintSymbol(painter, QRectF(x, 0, columnWidth, height()), QStringLiteral("square"), 14,
                                ui::withOpacity(VellomarkTheme::secondaryText(), 0.78), ui::FontWeight::bold);
            } else {
                // The symbol column has no title, so column i takes text i - 1: column 1 shows
                // texts[0], "Task".
                painter.drawText(
                    QPointF(x, baseline),
                    metrics.elidedText(texts[static_cast<qsizetype>(i) - 1], Qt::ElideRight, columnWidth));
            }
            x += columnWidth;
        }
    }

private:
    ui::LanguageSource& language_;
};

} // namespace

CandidateReviewListPane::CandidateReviewListPane(TaskConfirmationState& state, const Clock& clock,
                                                 ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), state_(state), clock_(clock), language_(language)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    header_ = new CandidateHeader(language_, this);
    column->addWidget(header_);

    list_ = new ui::PaintedRowList(this);
    list_->setRowGeometry(CandidateReviewRow::kHeight, kRowSpacing);
    list_->setRowPainter([this](QPainter& painter, const QRect& rect, int index) {
        // One copy, locale and clock reading per painted row: cheap, and only visible rows paint.
        row(index).paint(painter, rect, language_.copy(), clock_.now(), QLocale());
    });
    list_->setRowText([this](int index) { return row(index).titleText(language_.copy()); });
    // A screen reader hears the row's priority, due date and confidence after its title; the
    // keyboard reaches its check box and the row itself, which opens it in the inspector.
    list_->setRowDescription([this](int index) {
        const CandidateReviewRow entry = row(index);
        const AppCopy copy = language_.copy();
        return QStringList{ui::priorityName(entry.draft->priority, copy),
                           entry.dueText(copy, clock_.now(), QLocale()), entry.confidenceText()}
            .join(copy.pick(", ", "，"));
    });
    // Describes the two targets of a row, each named with the task's title so that the same action
    // can be told apart between rows. The ids are CandidateReviewRow::Part values cast to int, and
    // the partActivated handler casts them back, so both places must use the same enum.
    list_->setRowParts([this](int index, const QSize& size) {
        const CandidateReviewRow entry = row(index);
        const AppCopy copy = language_.copy();
        const QString title = entry.titleText(copy);
        ui::PaintedRowPart check;
        check.id = static_cast<int>(CandidateReviewRow::Part::checkBox);
        check.rect = CandidateReviewRow::checkBoxRect(size.width());
        check.role = QAccessible::CheckBox;
        check.name = ui::actionOn(copy.pick("Include", "包含"), title);
        check.checkable = true;
        check.checked = entry.isIncluded;
        check.ring = ui::RingShape::roundedRect(4);
        ui::PaintedRowPart open;
        open.id = static_cast<int>(CandidateReviewRow::Part::row);
        open.rect = QRect(QPoint(0, 0), size);
        open.name = ui::actionOn(copy.pick("Edit", "编辑"), title);
        open.ring = ui::RingShape::roundedRect(10);
        return QList<ui::PaintedRowPart>{check, open};
    });
    ui::setAccessibleText(
        list_, [](const AppCopy& copy) { return copy.pick("Candidate tasks", "候选任务"); }, {}, language_);
    connect(list_, &ui::PaintedRowList::partActivated, this, [this](int index, int part) {
        actOnRow(state_, index, static_cast<CandidateReviewRow::Part>(part));
    });
    connect(list_, &ui::PaintedRowList::rowClicked, this, &CandidateReviewListPane::rowClicked);
    column->addWidget(list_, 1);

    // A reset may change the number of rows and needs reload(). The other signals leave the count
    // alone: a changed draft repaints its own row, while inclusion, focus and language repaint all
    // rows.
    connect(&state_, &TaskConfirmationState::draftsReset, this, &CandidateReviewListPane::reload);
    connect(&state_, &TaskConfirmationState::draftChanged, list_,
            [this](qsizetype index) { list_->updateRow(static_cast<int>(index)); });
    connect(&state_, &TaskConfirmationState::inclusionChanged, list_, &ui::PaintedRowList::updateAllRows);
    connect(&state_, &TaskConfirmationState::focusChanged, list_, &ui::PaintedRowList::updateAllRows);
    connect(&language_, &ui::LanguageSource::languageChanged, list_, &ui::PaintedRowList::updateAllRows);
    // The state may already hold drafts, and no signal will announce those.
    reload();
}

// Takes a list index from 0 and gives the row a number from 1, so index 0 becomes row 1. The index
// must be valid, as it is not checked here. The row points to the draft instead of copying it, so
// use it at once and do not keep it across a change of the drafts.
CandidateReviewRow CandidateReviewListPane::row(int index) const
{
    const EditableTaskCandidate& draft = state_.drafts().at(index);
    CandidateReviewRow row;
    row.index = index + 1;
    row.draft = &draft;
    row.isFocused = state_.selectedDraftID() == draft.id;
    row.isIncluded = state_.isIncluded(draft.id);
    return row;
}

QStringList CandidateReviewListPane::headerTitles() const
{
    return CandidateHeader::titles(language_.copy());
}

// Six drafts leave the scroll bar off; the seventh lets it appear when needed.
void CandidateReviewListPane::reload()
{
    const int count = static_cast<int>(state_.drafts().size());
    list_->setVerticalScrollBarPolicy(count > kRowsWithoutIndicator ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    list_->setRowCount(count);
}

// The point is matched against the row's current width to find the part that was hit. The action
// is then the same as for the keyboard.
void CandidateReviewListPane::rowClicked(int index, const QPoint& point)
{
    actOnRow(state_, index, CandidateReviewRow::partAt(point, list_->rowRect(index).width()));
}

void CandidateReviewListPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedCard(painter, QRectF(rect()), kCornerRadius, ui::whiteAt(0.78),
                         VellomarkModalTheme::elevatedStroke());
}

} // namespace vellomark
