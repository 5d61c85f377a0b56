/*
 * Builds the editing pane of the confirmation sheet and keeps the fields on screen in step with
 * one working draft, draft_. A draft comes in through setDraft(), which fills the fields with
 * their signals blocked where needed, so that showing a draft is not taken for an edit. A change
 * by the user goes the other way: the field's handler writes it into draft_ and then emits the
 * whole draft. The counters are worked out from draft_, not from the fields, so a handler must
 * update draft_ before it calls refreshCounters(). Two private widgets support this: a notes field
 * that derives its height from its laid-out lines, and a hand-painted quote row.
 */
#include "Confirmation/CandidateDetailInspector.h"

#include "Confirmation/CandidateFieldContainer.h"
#include "Confirmation/ConfirmationDueSelector.h"
#include "Confirmation/ConfirmationPrioritySelector.h"
#include "Core/TextMetrics.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/ScrollBars.h"
#include "UI/Shapes.h"
#include "UI/SymbolButton.h"
#include "UI/Symbols.h"
#include "UI/TabularDigits.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace vellomark {

namespace {

constexpr int kPadding = 20;
constexpr int kSpacing = 14;
constexpr int kSectionSpacing = 7;
constexpr qreal kCornerRadius = 14;
// Width taken off the notes text on the right, where the counter sits, so that wrapped lines end
// before it.
constexpr int kNotesTrailingPadding = 64;
constexpr int kNotesMinLines = 3;
constexpr int kNotesMaxLines = 5;
constexpr int kQuoteHeight = 42;
const QChar kLeftDoubleQuote(0x201C);

// Field text in the fixed palette, on no background of its own.
void applyFieldLook(QWidget* field)
{
    // Starts from the field's own palette, so roles not set here keep their values. Base and
    // Window are transparent because the white card behind the field is painted by its
    // CandidateFieldContainer.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, VellomarkTheme::primaryText());
    palette.setColor(QPalette::PlaceholderText, ui::withOpacity(VellomarkTheme::secondaryText(), 0.62));
    palette.setColor(QPalette::Highlight, ui::withOpacity(VellomarkTheme::accent(), 0.28));
    palette.setColor(QPalette::HighlightedText, VellomarkTheme::primaryText());
    field->setPalette(palette);
    field->setFont(ui::systemFont(14, ui::FontWeight::semibold));
}

ui::TabularLabel* makeCounter(QWidget* parent)
{
    return new ui::TabularLabel(ui::systemFont(12, ui::FontWeight::bold),
                                ui::withOpacity(VellomarkTheme::secondaryText(), 0.75), parent);
}

// Counts graphemes, not QChars, so an emoji made of several code units adds one. The limit is only
// printed: 212 graphemes against 200 read "212 / 200".
QString counterText(const QString& text, int limit)
{
    return QString::number(graphemeCount(text)) + QStringLiteral(" / ") + QString::number(limit);
}

} // namespace

// The notes: a wrapping text field that reserves three lines, grows to five and scrolls
// beyond, with the counter at its bottom-trailing corner.
class CandidateDetailInspector::NotesField : public QWidget {
public:
    explicit NotesField(QWidget* parent) : QWidget(parent)
    {
        edit = new QPlainTextEdit(this);
        edit->setFrameShape(QFrame::NoFrame);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        ui::applyOverlayScrollBarStyle(edit);
        // editHeight() adds up lines and nothing else, so a document margin would take room from
        // the last line.
        edit->document()->setDocumentMargin(0);
        // Tab moves on to the next field instead of putting a tab character into the notes.
        edit->setTabChangesFocus(true);
        edit->viewport()->setAutoFillBackground(false);
        applyFieldLook(edit);
        counter = makeCounter(this);
        // The layout above asks for sizeHint() again only when told to. Typing or re-wrapping can
        // change the number of lines, and this signal is what lets the field grow or shrink with
        // them.
        connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { updateGeometry(); });
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {200, editHeight()}; }
    // The height is the same as in sizeHint(), so a tight layout cannot squeeze the notes below
    // their lines, while the width may shrink freely.
    QSize minimumSizeHint() const override { return {0, editHeight()}; }

    QPlainTextEdit* edit = nullptr;
    ui::TabularLabel* counter = nullptr;

    // Lays out the text and the counter by hand, since they share one area without a layout. At a
    // width of 300 the text gets 300 - 64 = 236, and the counter stands at its own size in the
    // bottom right corner. Below 64 the text width stops at 0 instead of going negative.
    void place()
    {
        edit->setGeometry(0, 0, std::max(0, width() - kNotesTrailingPadding), height());
        const QSize counterSize = counter->sizeHint();
        counter->setGeometry(width() - counterSize.width(), height() - counterSize.height(),
                             counterSize.width(), counterSize.height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    int editHeight() const
    {
        // A plain text document measures its height in lines. Lines of Chinese text are set in
        // the CJK face, whose lines are taller than the Latin face's: the field reserves lines
        // as tall as the tallest one laid out, so three lines show whole in either language.
        const qreal lines = edit->document()->documentLayout()->documentSize().height();
        // An empty or one-line text gives 3, four lines give 4 and nine lines give 5, with the
        // rest reached by scrolling.
        const int shown = std::clamp(static_cast<int>(std::ceil(lines)), kNotesMinLines, kNotesMaxLines);
        qreal lineHeight = QFontMetricsF(edit->font()).lineSpacing();
        // Starts from the line spacing of the field's font and raises it to the tallest line
        // found. Blocks without laid-out lines add nothing. With 3 lines shown and a tallest line
        // of 17.4, the result is ceil(52.2) + 2 = 55.
        for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int line = 0; layout != nullptr && line < layout->lineCount(); ++line) {
                lineHeight = std::max(lineHeight, layout->lineAt(line).height());
            }
        }
        return static_cast<int>(std::ceil(shown * lineHeight)) + 2;
    }
};

// The read-only quote: one line, cut at the end, with a copy mark that does nothing.
class CandidateDetailInspector::QuoteRow : public QWidget {
public:
    explicit QuoteRow(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(kQuoteHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setQuote(const QString& quote)
    {
        // The opening quotation mark becomes part of the stored text, so the accessible name and
        // quoteText() carry it too.
        text = QString(kLeftDoubleQuote) + QLatin1Char(' ') + quote;
        setAccessibleName(text);
        update();
    }

    QString text;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 8),
                         VellomarkModalTheme::controlBackground());
        constexpr qreal padding = 12;
        constexpr qreal symbolSize = 13;
        constexpr qreal spacing = 10;
        // Placed from the right edge, and the text gets what is left. At a width of 300 the symbol
        // frame starts at 300 - 12 - 13 - 2 = 273, which leaves 273 - 10 - 12 = 251 for the text.
        const QRectF symbolFrame(width() - padding - symbolSize - 2, 0, symbolSize + 2, height());
        ui::paintSymbol(painter, symbolFrame, QStringLiteral("doc.on.doc"), symbolSize,
                        VellomarkTheme::secondaryText(), ui::FontWeight::bold);
        const QFont font = ui::systemFont(13, ui::FontWeight::semibold);
        const QFontMetricsF metrics(font);
        const qreal available = symbolFrame.left() - spacing - padding;
        painter.setFont(font);
        painter.setPen(VellomarkTheme::secondaryText());
        // drawText() with a point expects the baseline, so the ascent is added to the top of the
        // centred line. Line breaks are folded before eliding because the row has room for one
        // line only.
        painter.drawText(
            QPointF(padding, (height() - metrics.height()) / 2 + metrics.ascent()),
            metrics.elidedText(ui::singleLineText(text), Qt::ElideRight, std::max<qreal>(0, available)));
    }
};

// Creates the sections from top to bottom and connects each field to draft_. The pane shows a
// default draft until the first setDraft(). Content widgets are created without a parent and get
// one when section() or their container adds them to a layout.
CandidateDetailInspector::CandidateDetailInspector(const Clock& clock, ui::LanguageSource& language,
                                                   QWidget* parent)
    : QWidget(parent), language_(language)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    // No bottom margin: the content sits at the top and the stretch below it gives the bottom
    // padding; with a quote shown the sections need a little more than the sheet leaves them,
    // and they then eat into that padding instead of making the pane taller than its sheet.
    column->setContentsMargins(kPadding, kPadding, kPadding, 0);
    column->setSpacing(kSpacing);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    auto* heading =
        new ui::TextLabel(ui::systemFont(18, ui::FontWeight::heavy), VellomarkTheme::primaryText(), 1, this);
    heading->setText([](const AppCopy& copy) { return copy.pick("Edit Task", "编辑任务"); }, language_);
    header->addWidget(heading, 1);
    auto* restore = new ui::SymbolButton(QStringLiteral("arrow.clockwise"), 16, ui::FontWeight::semibold,
                                         VellomarkTheme::secondaryText(), QSize(32, 32), this);
    restore->setDisabledOpacity(0.45);
    ui::applyLanguage(
        restore,
        [restore](const AppCopy& copy) {
            const QString text = copy.pick("Restore", "恢复");
            ui::setPlainToolTip(restore, text);
            restore->setAccessibleName(text);
        },
        language_);
    connect(restore, &QAbstractButton::clicked, this, &CandidateDetailInspector::resetRequested);
    header->addWidget(restore);
    restore_ = restore;
    column->addLayout(header);

    // Title
    auto* titleRow = new QWidget();
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(10);
    titleField_ = new QLineEdit(titleRow);
    titleField_->setFrame(false);
    // QLineEdit would otherwise cut the text at its default maximum of 32767 characters; the 200
    // in the counter is not enforced here.
    titleField_->setMaxLength(std::numeric_limits<int>::max());
    titleField_->setTextMargins(0, 0, 0, 0);
    applyFieldLook(titleField_);
    ui::applyLanguage(
        titleField_,
        [this](const AppCopy& copy) {
            titleField_->setPlaceholderText(copy.pick("Title", "标题"));
            titleField_->setAccessibleName(copy.pick("Title", "标题"));
        },
        language_);
    // textEdited comes only from typing, pasting and the like, not from setText(), so filling the
    // field from setDraft() does not come back as an edit.
    connect(titleField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        draft_.title = text;
        refreshCounters();
        emit edited(draft_);
    });
    titleLayout->addWidget(titleField_, 1);
    titleCounter_ = makeCounter(titleRow);
    titleLayout->addWidget(titleCounter_);
    column->addWidget(section([](const AppCopy& copy) { return copy.pick("Title", "标题"); },
                              new CandidateFieldContainer(36, Qt::AlignVCenter, titleRow)));

    // Description
    notes_ = new NotesField(nullptr);
    notesCounter_ = notes_->counter;
    ui::applyLanguage(
        notes_->edit,
        [this](const AppCopy& copy) {
            notes_->edit->setPlaceholderText(copy.pick("Add task notes if needed", "可补充任务说明"));
            notes_->edit->setAccessibleName(copy.pick("Description", "描述"));
        },
        language_);
    // QPlainTextEdit has no signal for user edits alone. textChanged also follows setPlainText()
    // and clear(), which is why both are called under a QSignalBlocker further down.
    connect(notes_->edit, &QPlainTextEdit::textChanged, this, &CandidateDetailInspector::notesEdited);
    column->addWidget(section([](const AppCopy& copy) { return copy.pick("Description", "描述"); },
                              new CandidateFieldContainer(96, Qt::AlignTop, notes_)));

    // Priority
    priority_ = new ConfirmationPrioritySelector(language_);
    connect(priority_, &ConfirmationPrioritySelector::priorityPicked, this,
            [this](TodoTaskPriority priority) {
                // Picking the priority the draft already has emits nothing, so listeners hear of
                // real changes only.
                if (draft_.priority != priority) {
                    draft_.priority = priority;
                    emit edited(draft_);
                }
            });
    column->addWidget(
        section([](const AppCopy& copy) { return copy.pick("Priority", "优先级"); }, priority_));

    // Due
    due_ = new ConfirmationDueSelector(clock, language_);
    // The flag and the date are stored together before the signal, so a listener never sees one
    // without the other.
    connect(due_, &ConfirmationDueSelector::changed, this, [this](bool hasDueAt, const QDateTime& dueAt) {
        draft_.hasDueAt = hasDueAt;
        draft_.dueAt = dueAt;
        emit edited(draft_);
    });
    column->addWidget(section([](const AppCopy& copy) { return copy.pick("Due", "截止"); }, due_));

    // Quote
    quote_ = new QuoteRow(nullptr);
    quoteSection_ = section([](const AppCopy& copy) { return copy.pick("Quote", "引用"); }, quote_);
    column->addWidget(quoteSection_);
    column->addStretch(1);
    refreshCounters();
}

// Stacks a caption over `content` in a box and returns the box, which owns both. Hiding the box
// hides the caption along with the content, which is how the quote section disappears.
QWidget* CandidateDetailInspector::section(ui::TextProvider label, QWidget* content)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionSpacing);
    // One line as tall as the Latin face's line: Chinese captions would otherwise take the taller
    // line of the CJK face and push the last section out of the sheet.
    auto* caption =
        new ui::TabularLabel(ui::systemFont(13, ui::FontWeight::bold), VellomarkTheme::primaryText(), box);
    caption->setText(std::move(label), language_);
    column->addWidget(caption);
    content->setParent(box);
    column->addWidget(content);
    return box;
}

QPlainTextEdit* CandidateDetailInspector::notesField() const
{
    return notes_->edit;
}

// isHidden() reports whether the section itself was hidden, not whether it is on screen, so the
// answer also holds before the sheet is shown.
QWidget* CandidateDetailInspector::quoteRow() const
{
    return quoteSection_->isHidden() ? nullptr : quote_;
}

QString CandidateDetailInspector::quoteText() const
{
    // The row keeps its last text when a draft without a quote follows, so the section's state
    // decides, not the text.
    return quoteSection_->isHidden() ? QString() : quote_->text;
}

// Safe to call from a listener of `edited`: the text then equals what the field shows, so the
// field is left alone and typing goes on at the same place. A different draft replaces the text.
void CandidateDetailInspector::setDraft(const EditableTaskCandidate& draft, bool canReset)
{
    draft_ = draft;
    canReset_ = canReset;
    if (titleField_->text() != draft.title) {
        const QSignalBlocker blocker(titleField_);
        titleField_->setText(draft.title);
        // setText() leaves the cursor at the end, which would scroll a long title to its tail;
        // this shows its beginning.
        titleField_->setCursorPosition(0);
    }
    const QString notes = draft.detail.value_or(QString());
    if (notes_->edit->toPlainText() != notes) {
        const QSignalBlocker blocker(notes_->edit);
        notes_->edit->setPlainText(notes);
        // The new text may need another height than the old one, so the layout is asked to measure
        // the field again.
        notes_->updateGeometry();
    }
    priority_->setPriority(draft.priority);
    due_->setValue(draft.hasDueAt, draft.dueAt);
    // A quote that is absent or blank after trimming hides the whole section. The draft keeps its
    // quote as it came; only the shown copy is trimmed.
    const std::optional<QString> quote =
        draft.sourceQuote ? trimmedNonEmpty(*draft.sourceQuote) : std::nullopt;
    quoteSection_->setVisible(quote.has_value());
    if (quote) {
        quote_->setQuote(*quote);
    }
    restore_->setEnabled(canReset);
    refreshCounters();
}

// Keeps the notes as typed, with spaces at either end, unless nothing but white space is left,
// which is stored as no value. The blocker around clear() stops this handler from running again
// inside itself, so one keystroke emits `edited` once.
void CandidateDetailInspector::notesEdited()
{
    const QString typed = notes_->edit->toPlainText();
    draft_.detail = trimmedText(typed).isEmpty() ? std::nullopt : std::optional<QString>(typed);
    if (!draft_.detail && !typed.isEmpty()) {
        // Notes of white space alone are no notes: the field shows what is kept, nothing.
        const QSignalBlocker blocker(notes_->edit);
        notes_->edit->clear();
    }
    refreshCounters();
    emit edited(draft_);
}

void CandidateDetailInspector::refreshCounters()
{
    titleCounter_->setText(counterText(draft_.title, 200));
    notesCounter_->setText(counterText(draft_.detail.value_or(QString()), 300));
    // The counter's width changes with its digits, as from "9 / 300" to "10 / 300". A resize event
    // comes only when the field's own size changes, so place() is called here to keep the counter
    // at the right edge.
    notes_->updateGeometry();
    notes_->place();
}

void CandidateDetailInspector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedCard(painter, QRectF(rect()), kCornerRadius, ui::whiteAt(0.86),
                         VellomarkModalTheme::elevatedStroke());
}

} // namespace vellomark
