/*
 * Puts a title above a line edit for a time and reports each text change to a callback. It checks
 * nothing: there is no mask or validator, so half-typed and wrong times reach the callback too,
 * and judging them is left to its receiver.
 */
#include "FriendReminders/UI/FriendQuietTimeField.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"
#include "UI/WheelScrollsPage.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace vellomark {

FriendQuietTimeField::FriendQuietTimeField(ui::TextProvider title,
                                           std::function<void(const QString&)> onTextChanged, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto* titleLabel =
        new ui::TextLabel(ui::systemFont(12, ui::FontWeight::bold), RootTheme::secondaryText(), 1, this);
    // Copied here and not moved, because the provider is used once more below for the accessible
    // text.
    titleLabel->setText(title);
    column->addWidget(titleLabel);
    field_ = new QLineEdit(this);
    ui::wheelScrollsPage(field_);
    field_->setPlaceholderText(QStringLiteral("22:00"));
    field_->setAlignment(Qt::AlignCenter);
    field_->setFont(ui::systemFont(18, ui::FontWeight::bold, ui::FontDesign::rounded));
    field_->setFixedHeight(46);
    const QColor stroke = RootTheme::panelStroke();
    // The stroke goes in channel by channel since name() yields #rrggbb and would drop its alpha.
    // Alpha runs from 0 to 255 here, so the fill's 209 is about 82 percent opaque.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(255, 255, 255, 209); color: %1;"
                                         " border: 1px solid rgba(%2, %3, %4, %5); border-radius: 8px; }")
                              .arg(RootTheme::primaryText().name())
                              .arg(stroke.red())
                              .arg(stroke.green())
                              .arg(stroke.blue())
                              .arg(stroke.alpha()));
    column->addWidget(field_);
    // A screen reader hears the field by its title; the keyboard sees the house ring round it.
    ui::setAccessibleText(field_, std::move(title));
    ui::registerFocusRing(field_, ui::RingShape::roundedRect(8));
    // textChanged, unlike textEdited, also fires for setText, so the callback hears of presets as
    // well as typing.
    connect(field_, &QLineEdit::textChanged, this,
            [onTextChanged = std::move(onTextChanged)](const QString& text) {
                if (onTextChanged) {
                    onTextChanged(text);
                }
            });
}

void FriendQuietTimeField::setText(const QString& text)
{
    // QLineEdit::setText moves the cursor to the end and clears selection and undo history even
    // for the same text; the comparison spares the user that.
    if (field_->text() != text) {
        field_->setText(text);
    }
}

QString FriendQuietTimeField::text() const
{
    return field_->text();
}

} // namespace vellomark
