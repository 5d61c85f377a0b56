/*
 * Shows a number between two buttons and turns each click into a proposal: the stepped value goes
 * to onChange while the display stays as it is. The owner must answer with setValue() for the
 * number to move; otherwise the next click proposes the same value again.
 */
#include "FriendReminders/UI/FriendLimitStepper.h"

#include "FriendReminders/Core/FriendLimitStepperRules.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/SymbolButton.h"
#include "UI/TextLabel.h"
#include "UI/WheelScrollsPage.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

FriendLimitStepper::FriendLimitStepper(std::function<void(long long)> onChange, ui::TextProvider subject,
                                       QWidget* parent)
    : QWidget(parent)
{
    ui::wheelScrollsPage(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* minus = new ui::SymbolButton(QStringLiteral("minus"), 11, ui::FontWeight::bold,
                                       RootTheme::secondaryText(), QSize(26, 26), this);
    auto* plus = new ui::SymbolButton(QStringLiteral("plus"), 11, ui::FontWeight::bold,
                                      RootTheme::secondaryText(), QSize(26, 26), this);
    // The returned provider keeps the bare character pointers, so pass string literals or text
    // that outlives it. Without a subject, "Decrease %1" becomes "Decrease " and trimmed() removes
    // the space.
    const auto stepName = [subject](const char* english, const char* chinese) -> ui::TextProvider {
        return [subject, english, chinese](const AppCopy& copy) {
            return copy.pick(english, chinese).arg(subject ? subject(copy) : QString()).trimmed();
        };
    };
    ui::setAccessibleText(minus, stepName("Decrease %1", "减少%1"));
    ui::setAccessibleText(plus, stepName("Increase %1", "增加%1"));
    minus_ = minus;
    plus_ = plus;
    label_ = new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold, ui::FontDesign::rounded),
                               RootTheme::primaryText(), 1, this);
    label_->setAlignment(Qt::AlignHCenter);
    label_->setFixedSize(30, 26);
    row->addWidget(minus);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addWidget(plus);
    // The width is the sum of the row, 26 + 30 + 26 = 82, so it must change along with its parts.
    setFixedSize(82, 26);
    connect(minus, &QAbstractButton::clicked, this, [this, onChange] {
        if (onChange) {
            onChange(FriendLimitStepperRules::stepDown(value_));
        }
    });
    connect(plus, &QAbstractButton::clicked, this, [this, onChange] {
        if (onChange) {
            onChange(FriendLimitStepperRules::stepUp(value_));
        }
    });
    setValue(0);
}

// Takes the value as given, without clamping, and does not call onChange, so an owner can call it
// from inside that callback without a loop.
void FriendLimitStepper::setValue(long long value)
{
    value_ = value;
    label_->setText(QString::number(value));
}

void FriendLimitStepper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintRoundedCard(painter, QRectF(rect()), 7, ui::whiteAt(0.82), RootTheme::panelStroke());
}

} // namespace vellomark
