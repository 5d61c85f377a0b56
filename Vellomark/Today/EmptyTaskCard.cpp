/*
 * Shows one message on a painted rounded card. The label inside holds the text, while the widget
 * itself paints only the card behind it. The first text goes through the same setter as later
 * ones.
 */
#include "Today/EmptyTaskCard.h"

#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkTheme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr int kPadding = 18;
constexpr qreal kCornerRadius = 8;

} // namespace

// Keeps a reference to `language` for later calls of setText, so the source has to outlive the
// card.
EmptyTaskCard::EmptyTaskCard(ui::TextProvider text, ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), language_(language)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    label_ = new ui::TextLabel(ui::systemFont(15, ui::FontWeight::medium), VellomarkTheme::secondaryText(), 0,
                               this);
    column->addWidget(label_);
    // Minimum takes the size hint as a floor: a layout may make the card taller but not squeeze it
    // below its message.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setText(std::move(text));
}

void EmptyTaskCard::setText(ui::TextProvider text)
{
    label_->setText(std::move(text), language_);
}

QString EmptyTaskCard::text() const
{
    return label_->text();
}

void EmptyTaskCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintRoundedCard(painter, QRectF(rect()), kCornerRadius, VellomarkTheme::rowBackground(),
                         VellomarkTheme::rowStroke());
}

} // namespace vellomark
