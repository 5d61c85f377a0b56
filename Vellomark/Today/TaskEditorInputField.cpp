/*
 * Keeps a borderless text input, its character counter and the height of the box around them in
 * step. Edits run refresh, which renews the placeholder, counter and accessible texts, before
 * textChanged goes out; a language change runs refresh alone. In the multi-line form the width
 * decides the wrapping and the wrapping decides the heights, so fitNotes runs after an edit, a
 * resize of the box or a resize of the viewport.
 */
#include "Today/TaskEditorInputField.h"

#include "Core/TextMetrics.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/ScrollBars.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/TabularDigits.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vellomark {

namespace {

constexpr qreal kCornerRadius = 10;
constexpr int kLeadingInset = 20;
// The counter takes 78 + 18 = 96 pixels at this side, so 98 leaves a gap of 2 between the input
// and the counter.
constexpr int kTrailingInset = 98;
constexpr int kMultilineTopInset = 18;
constexpr int kMultilineBottomInset = 12;
constexpr int kCounterTrailingInset = 18;
constexpr int kCounterWidth = 78;
constexpr qreal kGlowRadius = 8;
constexpr qreal kTitleRingGap = 5;

// The base is transparent so that the white box from paintEvent shows behind the text. Setting the
// three groups alike keeps the colours unchanged when the window loses focus or the input is
// disabled.
QPalette plainInputPalette(QPalette palette)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Text, VellomarkTheme::primaryText());
        palette.setColor(group, QPalette::PlaceholderText,
                         ui::withOpacity(VellomarkTheme::secondaryText(), 0.7));
    }
    return palette;
}

} // namespace

TaskEditorInputField::TaskEditorInputField(ui::TextProvider placeholder, int maxCharacterCount, int minHeight,
                                           bool isMultiline, ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), placeholder_(std::move(placeholder)), language_(language),
      maxCharacterCount_(maxCharacterCount), minHeight_(minHeight)
{
    setMinimumHeight(minHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(minHeight);
    if (isMultiline) {
        multiline_ = new QPlainTextEdit(this);
        multiline_->setFrameShape(QFrame::NoFrame);
        multiline_->setFont(ui::systemFont(16, ui::FontWeight::semibold));
        multiline_->setPalette(plainInputPalette(multiline_->palette()));
        multiline_->viewport()->setAutoFillBackground(false);
        // A margin would start the text further in than the box's insets, and fitNotes adds
        // nothing for one.
        multiline_->document()->setDocumentMargin(0);
        multiline_->setTabChangesFocus(true);
        multiline_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        multiline_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ui::applyOverlayScrollBarStyle(multiline_);
        // The lines are wrapped again whenever the input's width changes.
        multiline_->viewport()->installEventFilter(this);
        // The counter and the heights are brought up to date first, so listeners find the box
        // already fitted to the new text.
        connect(multiline_, &QPlainTextEdit::textChanged, this, [this] {
            refresh();
            fitNotes();
            emit textChanged(text());
        });
    } else {
        line_ = new QLineEdit(this);
        line_->setFrame(false);
        line_->setFont(ui::systemFont(20, ui::FontWeight::semibold));
        line_->setPalette(plainInputPalette(line_->palette()));
        line_->setAttribute(Qt::WA_MacShowFocusRect, false);
        connect(line_, &QLineEdit::textChanged, this, [this](const QString& value) {
            refresh();
            emit textChanged(value);
        });
        // The glow around the title box, drawn past its edges.
        new ui::DecorationUnderlay(this, kGlowRadius * 2, [](QPainter& painter, const QRectF& target) {
            ui::paintShadow(
                painter, ui::continuousRoundedRect(target, kCornerRadius),
                {ui::withOpacity(VellomarkTheme::accent(), 0.12), kGlowRadius, {}},
                target.adjusted(-kGlowRadius * 2, -kGlowRadius * 2, kGlowRadius * 2, kGlowRadius * 2));
        });
    }
    // The ring goes round the whole box, not the borderless input inside it. The title box's
    // own outline is in the accent: its ring stands apart from it, or the two would read as one
    // thicker line.
    const ui::RingShape ring = ui::RingShape::roundedRect(kCornerRadius);
    ui::registerFocusRing(input(), line_ != nullptr ? ring.standingOff(kTitleRingGap) : ring, this);
    counter_ = new ui::TabularLabel(ui::systemFont(13, ui::FontWeight::bold),
                                    ui::withOpacity(VellomarkTheme::secondaryText(), 0.7), this);
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(&language_, &ui::LanguageSource::languageChanged, this, &TaskEditorInputField::refresh);
    // No accessible label is set yet, so this fills only the placeholder and the counter;
    // setAccessibleLabel refreshes again for the rest.
    refresh();
}

// The constructor creates either line_ or multiline_ and leaves the other null, so a null line_
// means the notes form here and in the methods below.
QString TaskEditorInputField::text() const
{
    return line_ != nullptr ? line_->text() : multiline_->toPlainText();
}

void TaskEditorInputField::setText(const QString& text)
{
    if (line_ != nullptr) {
        line_->setText(text);
    } else {
        multiline_->setPlainText(text);
    }
    refresh();
}

qsizetype TaskEditorInputField::characterCount() const
{
    return graphemeCount(text());
}

QString TaskEditorInputField::counterText() const
{
    return QStringLiteral("%1/%2").arg(characterCount()).arg(maxCharacterCount_);
}

QString TaskEditorInputField::placeholderText() const
{
    return line_ != nullptr ? line_->placeholderText() : multiline_->placeholderText();
}

QWidget* TaskEditorInputField::input() const
{
    return line_ != nullptr ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(multiline_);
}

void TaskEditorInputField::refresh()
{
    const QString placeholder = placeholder_ ? placeholder_(language_.copy()) : QString();
    if (line_ != nullptr) {
        line_->setPlaceholderText(placeholder);
    } else {
        multiline_->setPlaceholderText(placeholder);
    }
    counter_->setText(counterText());
    if (label_) {
        input()->setAccessibleName(label_(language_.copy()));
        input()->setAccessibleDescription(counterText());
    }
}

void TaskEditorInputField::setAccessibleLabel(ui::TextProvider label)
{
    label_ = std::move(label);
    refresh();
}

// The input gets what the two insets leave: a box 600 wide gives 600 - 20 - 98 = 482, so the input
// ends at 502 and the counter starts at 600 - 18 - 78 = 504. In a box narrower than 118 the width
// stops at zero.
void TaskEditorInputField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int inputWidth = std::max(0, width() - kLeadingInset - kTrailingInset);
    const int counterHeight = counter_->sizeHint().height();
    if (line_ != nullptr) {
        const int lineHeight = line_->sizeHint().height();
        line_->setGeometry(kLeadingInset, (height() - lineHeight) / 2, inputWidth, lineHeight);
        counter_->setGeometry(width() - kCounterTrailingInset - kCounterWidth, (height() - counterHeight) / 2,
                              kCounterWidth, counterHeight);
    } else {
        // The height is passed through unchanged because fitNotes decides it.
        multiline_->setGeometry(kLeadingInset, kMultilineTopInset, inputWidth, multiline_->height());
        // Measured from minHeight_ and not from height(), so the counter stays in place while the
        // box grows: a minimum of 118 puts its top at 84.
        counter_->setGeometry(width() - kCounterTrailingInset - kCounterWidth, minHeight_ - 34, kCounterWidth,
                              counterHeight);
        fitNotes();
    }
}

// Only watches, and passes the event on. A height set by fitNotes resizes the viewport as well and
// queues one more run, which changes nothing once the heights match.
bool TaskEditorInputField::eventFilter(QObject* watched, QEvent* event)
{
    if (multiline_ != nullptr && watched == multiline_->viewport() && event->type() == QEvent::Resize) {
        // After the input has laid its text out at the new width.
        QMetaObject::invokeMethod(this, &TaskEditorInputField::fitNotes, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

int TaskEditorInputField::lineCount() const
{
    if (multiline_ == nullptr) {
        return 1;
    }
    int lines = 0;
    QAbstractTextDocumentLayout* layout = multiline_->document()->documentLayout();
    for (QTextBlock block = multiline_->document()->begin(); block.isValid(); block = block.next()) {
        static_cast<void>(layout->blockBoundingRect(block)); // lays the block out at the input's width
        // Each paragraph counts as one line at least, even when empty: a paragraph wrapped to
        // three lines followed by an empty one gives 4.
        lines += std::max(1, block.layout()->lineCount());
    }
    return lines;
}

// Adds up the heights of at most the first five lines, pads them to three, then sizes the input
// and the box around it.
void TaskEditorInputField::fitNotes()
{
    if (multiline_ == nullptr) {
        return;
    }
    // The height of the first lines, as laid out: a Chinese line is taller than a Latin one.
    QAbstractTextDocumentLayout* layout = multiline_->document()->documentLayout();
    int counted = 0;
    qreal shown = 0;
    qreal lastLine = QFontMetricsF(multiline_->font()).lineSpacing();
    for (QTextBlock block = multiline_->document()->begin(); block.isValid() && counted < kMostNotesLines;
         block = block.next()) {
        const qreal blockHeight = layout->blockBoundingRect(block).height();
        const QTextLayout* lines = block.layout();
        const int lineCount = std::max(1, lines->lineCount());
        if (counted + lineCount <= kMostNotesLines) {
            shown += blockHeight;
            counted += lineCount;
            lastLine = blockHeight / lineCount;
            continue;
        }
        for (int i = 0; counted < kMostNotesLines; ++i, ++counted) {
            lastLine = lines->lineAt(i).height();
            shown += lastLine;
        }
    }
    // Short notes are filled up with lines as high as the last one measured: a single line counts
    // three times.
    for (; counted < kFewestNotesLines; ++counted) {
        shown += lastLine;
    }
    // Whole lines only: the input ends where a line ends, so none is cut at its edge. Up to
    // five lines it has one pixel more, which the input needs to count its last line as shown
    // (no scroll bar); beyond five it scrolls, and that pixel would show a sliver of the line
    // above the first.
    const bool scrolls = counted >= kMostNotesLines && lineCount() > kMostNotesLines;
    // Rounded up, since a fraction cut off would clip the last line: three lines of 19.2 make
    // 57.6, so 58, and 59 with the extra pixel.
    const int inputHeight = static_cast<int>(std::ceil(shown)) + (scrolls ? 0 : 1);
    // With lines of 20 and a minimum of 118, three lines need 18 + 61 + 12 = 91 and the box stays
    // at 118; five need 18 + 101 + 12 = 131 and it grows.
    const int boxHeight = std::max(minHeight_, kMultilineTopInset + inputHeight + kMultilineBottomInset);
    if (multiline_->height() != inputHeight) {
        multiline_->resize(multiline_->width(), inputHeight);
    }
    // Setting the height brings resizeEvent and with it fitNotes again; changing it only when it
    // differs is what ends that circle.
    if (height() != boxHeight) {
        setFixedHeight(boxHeight);
    }
}

void TaskEditorInputField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so the title's 1.7 outline reaches 0.85 outside it. The
    // inset of 1 keeps that within the widget, where it would otherwise be cut off.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPainterPath shape = ui::continuousRoundedRect(box, kCornerRadius);
    painter.fillPath(shape, Qt::white);
    if (line_ != nullptr) {
        painter.setPen(QPen(ui::withOpacity(VellomarkTheme::accent(), 0.92), 1.7));
    } else {
        painter.setPen(QPen(VellomarkModalTheme::controlStroke(), 1));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace vellomark
