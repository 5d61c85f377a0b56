/*
 * Paints a preset button and forwards its clicks to a callback. The title is kept as a provider
 * and resolved at each paint and size request, so a language change needs a repaint and no stored
 * text to update.
 */
#include "FriendReminders/UI/FriendQuietPresetButton.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace vellomark {

FriendQuietPresetButton::FriendQuietPresetButton(ui::TextProvider title, std::function<void()> action,
                                                 QWidget* parent)
    : QAbstractButton(parent), title_(std::move(title))
{
    setFixedHeight(38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    ui::makeKeyboardButton(this, ui::RingShape::roundedRect(8));
    ui::setAccessibleText(this, title_);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    // update is overloaded; qOverload<> picks the one without parameters.
    connect(&ui::LanguageSource::shared(), &ui::LanguageSource::languageChanged, this,
            qOverload<>(&QWidget::update));
}

QString FriendQuietPresetButton::currentTitle() const
{
    // An empty provider gives an empty title instead of a throwing call.
    return title_ ? title_(ui::LanguageSource::shared().copy()) : QString();
}

QSize FriendQuietPresetButton::sizeHint() const
{
    // Has to be the font used in paintEvent, or the width would be measured for other glyphs.
    const QFontMetricsF metrics(ui::systemFont(13, ui::FontWeight::bold));
    // Adds 24 for the sides and rounds up: a title 41.3 wide asks for 66.
    return {qCeil(metrics.horizontalAdvance(currentTitle()) + 24), 38};
}

void FriendQuietPresetButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintRoundedCard(painter, QRectF(rect()), 8, ui::whiteAt(0.78), RootTheme::panelStroke());
    painter.setFont(ui::systemFont(13, ui::FontWeight::bold));
    painter.setPen(RootTheme::primaryText());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, currentTitle());
}

} // namespace vellomark
