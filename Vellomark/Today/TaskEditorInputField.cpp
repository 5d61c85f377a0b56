#include "Today/TaskEditorInputField.h"

#include "Core/TextMetrics.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/TabularDigits.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace vellomark {

namespace {

constexpr qreal kCornerRadius = 10;
constexpr int kLeadingInset = 20;
constexpr int kTrailingInset = 98;
constexpr int kMultilineTopInset = 18;
constexpr int kCounterTrailingInset = 18;
constexpr int kCounterWidth = 78;
constexpr qreal kGlowRadius = 8;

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
        multiline_->document()->setDocumentMargin(0);
        multiline_->setTabChangesFocus(true);
        connect(multiline_, &QPlainTextEdit::textChanged, this, [this] {
            refresh();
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
    // The ring goes round the whole box, not the borderless input inside it.
    ui::registerFocusRing(input(), ui::RingShape::roundedRect(kCornerRadius), this);
    counter_ = new ui::TabularLabel(ui::systemFont(13, ui::FontWeight::bold),
                                    ui::withOpacity(VellomarkTheme::secondaryText(), 0.7), this);
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(&language_, &ui::LanguageSource::languageChanged, this, &TaskEditorInputField::refresh);
    refresh();
}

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
        multiline_->setGeometry(kLeadingInset, kMultilineTopInset, inputWidth,
                                std::max(0, height() - kMultilineTopInset - 12));
        counter_->setGeometry(width() - kCounterTrailingInset - kCounterWidth, minHeight_ - 34, kCounterWidth,
                              counterHeight);
    }
}

void TaskEditorInputField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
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
