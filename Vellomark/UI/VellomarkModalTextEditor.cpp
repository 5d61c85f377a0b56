/*
 * Draws a white rounded card around a frameless, transparent QPlainTextEdit, with a label laid
 * over it as placeholder. The text itself lives in the inner editor: text() and setText() go
 * straight to it, and its change signal first updates the placeholder and then emits textChanged.
 * Key events reach eventFilter before the editor, which is how Tab moves the focus. layoutChildren
 * places both children after a resize or a call of setPlaceholder.
 */
#include "UI/VellomarkModalTextEditor.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/ScrollBars.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <cmath>

namespace vellomark {

using ui::FontWeight;
using ui::systemFont;

namespace {

constexpr qreal kCornerRadius = 18;
constexpr int kTextInset = 16;
constexpr int kPlaceholderHorizontalInset = 20;
constexpr int kPlaceholderVerticalInset = 22;
// The text area's own margin; with the inset it puts the first character where the
// placeholder's first character is.
constexpr int kDocumentMargin = 4;
const ui::ShadowSpec kEditorShadow{ui::blackAt(0.035), 16, QPointF(0, 8)};

} // namespace

// A negative minimum height counts as 0.
VellomarkModalTextEditor::VellomarkModalTextEditor(const QString& placeholder, qreal minHeight,
                                                   bool showsShadow, QWidget* parent)
    : QWidget(parent), minHeight_(std::max<qreal>(0, minHeight)), showsShadow_(showsShadow)
{
    textArea_ = new QPlainTextEdit(this);
    textArea_->setFrameShape(QFrame::NoFrame);
    textArea_->setFont(systemFont(15, FontWeight::medium));
    textArea_->document()->setDocumentMargin(kDocumentMargin);
    textArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea_->viewport()->setAutoFillBackground(false);
    textArea_->setAutoFillBackground(false);
    QPalette palette = textArea_->palette();
    // All three groups get the same colours, so the field looks alike in an inactive window or
    // when disabled. The transparent base lets the card's own fill show through.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
        palette.setColor(group, QPalette::Text, VellomarkTheme::primaryText());
        palette.setColor(group, QPalette::Highlight, ui::withOpacity(VellomarkTheme::accent(), 0.25));
        palette.setColor(group, QPalette::HighlightedText, VellomarkTheme::primaryText());
    }
    textArea_->setPalette(palette);
    ui::applyOverlayScrollBarStyle(textArea_);

    placeholder_ = new ui::TextLabel(systemFont(15, FontWeight::medium),
                                     ui::withOpacity(VellomarkTheme::secondaryText(), 0.62), 0, this);
    // The label is created after the text area and so lies above it; without this it would swallow
    // clicks meant for the editor.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setText(placeholder);

    // The placeholder is refreshed before the signal goes out, so a handler that asks
    // isPlaceholderVisible() gets the new state.
    connect(textArea_, &QPlainTextEdit::textChanged, this, [this] {
        refreshPlaceholder();
        emit textChanged(text());
    });

    if (showsShadow_) {
        // The 40 here and the 40 in the lambda's rectangle belong together: change both or
        // neither.
        shadow_ = new ui::DecorationUnderlay(this, 40, [](QPainter& painter, const QRectF& target) {
            ui::paintShadow(painter, ui::continuousRoundedRect(target, kCornerRadius), kEditorShadow,
                            target.adjusted(-40, -40, 40, 40));
        });
    }
    // Rounded up so that a fraction is not cut off: 120.4 gives 121.
    setMinimumHeight(static_cast<int>(std::ceil(minHeight_)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Setting the focus on the card puts it in the editor.
    setFocusProxy(textArea_);
    // Tab (with Shift or Ctrl too) leaves the field as it leaves every other field: a tab
    // character in pasted text stays, but the keyboard never types one.
    textArea_->setTabChangesFocus(true);
    textArea_->installEventFilter(this);
    // The keyboard's ring goes round the whole card, not the text inside it.
    ui::registerFocusRing(textArea_, ui::RingShape::roundedRect(kCornerRadius), this);
    // No change signal has come yet, so the first state is set by hand.
    refreshPlaceholder();
}

bool VellomarkModalTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textArea_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped so that it cannot make the modifier test below fail. Tab with
        // Alt or Meta is not handled here and goes on to the editor.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && (mods & ~(Qt::ShiftModifier | Qt::ControlModifier)) == Qt::NoModifier) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept(); // the field takes Ctrl+Tab before any shortcut does
                return true;
            }
            // Shift+Tab usually arrives as Key_Backtab, but Key_Tab with Shift held also counts as
            // backward.
            const bool forward = key->key() == Qt::Key_Tab && (mods & Qt::ShiftModifier) == 0;
            focusNextPrevChild(forward);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString VellomarkModalTextEditor::text() const
{
    return textArea_->toPlainText();
}

void VellomarkModalTextEditor::setText(const QString& text)
{
    // setPlainText resets the cursor and the undo history and emits the change signal. Skipping
    // equal text keeps them while typing and ends the loop when a textChanged handler writes the
    // same text back.
    if (text != this->text()) {
        textArea_->setPlainText(text);
    }
}

void VellomarkModalTextEditor::setPlaceholder(const QString& placeholder)
{
    placeholder_->setText(placeholder);
    // The label's height depends on its text, so a new text needs a new layout.
    layoutChildren();
}

void VellomarkModalTextEditor::setAccessibleText(ui::TextProvider name, ui::LanguageSource& source)
{
    // The name goes on the inner editor, since that is the widget that holds the focus.
    ui::setAccessibleText(textArea_, std::move(name), {}, source);
}

void VellomarkModalTextEditor::setPlaceholder(ui::TextProvider placeholder)
{
    placeholder_->setText(std::move(placeholder));
    layoutChildren();
}

QString VellomarkModalTextEditor::placeholder() const
{
    return placeholder_->text();
}

bool VellomarkModalTextEditor::isPlaceholderVisible() const
{
    // isHidden() tells the label's own state, so the answer is also right before the window is
    // shown; isVisible() would be false then.
    return !placeholder_->isHidden();
}

void VellomarkModalTextEditor::refreshPlaceholder()
{
    // Any character, a space included, hides the placeholder.
    placeholder_->setVisible(textArea_->document()->isEmpty());
}

QSize VellomarkModalTextEditor::sizeHint() const
{
    return {240, static_cast<int>(std::ceil(minHeight_))};
}

QSize VellomarkModalTextEditor::minimumSizeHint() const
{
    return {2 * kPlaceholderHorizontalInset, static_cast<int>(std::ceil(minHeight_))};
}

void VellomarkModalTextEditor::layoutChildren()
{
    textArea_->setGeometry(rect().adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset));
    // For a card of 240 by 120 the placeholder gets a width of 200 and a height of at most 76.
    // Below 40 wide or 44 high the limits stop at 0 instead of going negative.
    const int placeholderWidth = std::max(0, width() - 2 * kPlaceholderHorizontalInset);
    const int placeholderHeight = std::min(placeholder_->heightForWidth(placeholderWidth),
                                           std::max(0, height() - 2 * kPlaceholderVerticalInset));
    placeholder_->setGeometry(kPlaceholderHorizontalInset, kPlaceholderVerticalInset, placeholderWidth,
                              placeholderHeight);
}

void VellomarkModalTextEditor::resizeEvent(QResizeEvent* event)
{
    layoutChildren();
    QWidget::resizeEvent(event);
}

void VellomarkModalTextEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the outline, 1 wide and centred on the path, stays inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ui::continuousRoundedRect(box, kCornerRadius);
    painter.fillPath(shape, Qt::white);
    painter.setPen(QPen(VellomarkModalTheme::controlStroke(), 1));
    painter.drawPath(shape);
}

} // namespace vellomark
