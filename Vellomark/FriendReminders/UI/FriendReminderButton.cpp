/*
 * Draws a push button by hand: a style value supplies sizes and colours, and the symbol or
 * spinner, label and badge are measured as one run and painted centred on a rounded card.
 * contentSize() measures that run for both sizeHint() and paintEvent(), so a gap or mark changed
 * in one place must be changed in the other. Setters that can alter the width call
 * updateGeometry() as well as update(). The label is asked from its provider at each measuring and
 * painting, so no translated string is stored.
 */
#include "FriendReminders/UI/FriendReminderButton.h"

#include "UI/Accessibility.h"
#include "UI/ActivityIndicator.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace vellomark {

namespace {

constexpr qreal kSymbolGap = 6;
constexpr qreal kBadgeGap = 8;
constexpr qreal kBadgeFontSize = 12;

// Uses the font that paintEvent() draws the badge in, and adds 7 px at either side and 3 px above
// and below. A text 24 px wide gives a capsule 38 px wide.
QSizeF badgeSize(const QString& badge)
{
    const QFontMetricsF metrics(ui::systemFont(kBadgeFontSize, ui::FontWeight::bold));
    return {metrics.horizontalAdvance(badge) + 14, metrics.height() + 6};
}

} // namespace

qreal FriendReminderButtonStyle::fontSize() const
{
    return kind == Kind::mini ? 13 : 14;
}

qreal FriendReminderButtonStyle::horizontalPadding() const
{
    switch (kind) {
    case Kind::primary:
        return 14;
    case Kind::secondary:
        return 12;
    case Kind::mini:
        return 10;
    }
    // The switch handles the three kinds; a value outside the enum gets the secondary padding.
    return 12;
}

qreal FriendReminderButtonStyle::height() const
{
    switch (kind) {
    case Kind::primary:
        return 40;
    case Kind::secondary:
        return 38;
    case Kind::mini:
        return 30;
    }
    return 38;
}

qreal FriendReminderButtonStyle::cornerRadius() const
{
    return kind == Kind::mini ? 7 : 8;
}

// Primary and mini show a press through the fill alone; secondary changes its label too.
QColor FriendReminderButtonStyle::labelColor(bool pressed) const
{
    switch (kind) {
    case Kind::primary:
        return Qt::white;
    case Kind::secondary:
        return pressed ? RootTheme::accent() : RootTheme::primaryText();
    case Kind::mini:
        return color;
    }
    return RootTheme::primaryText();
}

// A press thins the primary fill from full to 0.82 and the secondary white from 0.88 to 0.62, but
// strengthens the mini tint from 0.08 to 0.16.
QColor FriendReminderButtonStyle::fill(bool pressed) const
{
    switch (kind) {
    case Kind::primary:
        return pressed ? ui::withOpacity(RootTheme::accent(), 0.82) : RootTheme::accent();
    case Kind::secondary:
        return ui::whiteAt(pressed ? 0.62 : 0.88);
    case Kind::mini:
        return ui::withOpacity(color, pressed ? 0.16 : 0.08);
    }
    return Qt::transparent;
}

QColor FriendReminderButtonStyle::outline() const
{
    switch (kind) {
    case Kind::primary:
        return Qt::transparent;
    case Kind::secondary:
        return RootTheme::panelStroke();
    case Kind::mini:
        return ui::withOpacity(color, 0.16);
    }
    return Qt::transparent;
}

FriendReminderButton::FriendReminderButton(FriendReminderButtonStyle style, ui::TextProvider text,
                                           QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)), text_(std::move(text))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The ring takes the card's corner radius, so a change of style has to register it again, as
    // setStyle() does.
    ui::makeKeyboardButton(this, ui::RingShape::roundedRect(style_.cornerRadius()));
    // Captures the button and not the provider, so a text set later is the one read. An empty
    // provider gives an empty name; the composer's send button starts out that way.
    ui::setAccessibleText(this, [this](const AppCopy& copy) { return text_ ? text_(copy) : QString(); });
    // The translated label may have another width, so the layout is told before the repaint.
    connect(&ui::LanguageSource::shared(), &ui::LanguageSource::languageChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void FriendReminderButton::setStyle(FriendReminderButtonStyle style)
{
    style_ = std::move(style);
    ui::registerFocusRing(this, ui::RingShape::roundedRect(style_.cornerRadius()));
    updateGeometry();
    update();
}

void FriendReminderButton::setTextProvider(ui::TextProvider text)
{
    text_ = std::move(text);
    // Gives the screen reader the new text at once, without waiting for a language change.
    setAccessibleName(currentText());
    updateGeometry();
    update();
}

QString FriendReminderButton::currentText() const
{
    return text_ ? text_(ui::LanguageSource::shared().copy()) : QString();
}

void FriendReminderButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

void FriendReminderButton::setShowsSpinner(bool shows)
{
    // Setting the current value again stops here, so a repeated true does not start another timer.
    if (spinner_ == shows) {
        return;
    }
    spinner_ = shows;
    updateGeometry();
    update();
    if (shows) {
        // Keeps the spinner turning while it is shown.
        auto* timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("spinnerTimer"));
        timer->setInterval(80);
        // A tick just asks for a repaint; the angle comes from currentPhase() in paintEvent(). The
        // timer is inside its own signal here, hence deleteLater() and not delete.
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (!spinner_) {
                timer->deleteLater();
                return;
            }
            update();
        });
        timer->start();
    }
}

void FriendReminderButton::setTrailingBadge(const QString& badge)
{
    badge_ = badge;
    updateGeometry();
    update();
}

void FriendReminderButton::setFillsWidth(bool fills)
{
    fillsWidth_ = fills;
    // The card may grow with the layout, but its content keeps its natural width and stays
    // centred.
    setSizePolicy(fills ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FriendReminderButton::setLabelFontSize(qreal size)
{
    // Zero or less means the style's own size, see labelFont().
    labelFontSize_ = size;
    updateGeometry();
    update();
}

void FriendReminderButton::setDisabledOpacity(qreal opacity)
{
    // Affects painting alone, so the layout is left as it is.
    disabledOpacity_ = opacity;
    update();
}

QFont FriendReminderButton::labelFont() const
{
    const qreal size = labelFontSize_ > 0 ? labelFontSize_ : style_.fontSize();
    const ui::FontWeight weight = style_.kind == FriendReminderButtonStyle::Kind::secondary
                                      ? ui::FontWeight::semibold
                                      : ui::FontWeight::bold;
    return ui::systemFont(size, weight);
}

QSizeF FriendReminderButton::contentSize() const
{
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    qreal width = metrics.horizontalAdvance(currentText());
    const qreal mark = ui::fontSizeInPoints(font);
    // Symbol and spinner share one square, so showing the spinner on a button with a symbol leaves
    // the width unchanged. With a mark of 14, a 60 px label and a 38 px badge, the sum is 60 + 14
    // + 6 + 8 + 38 = 126.
    if (!symbol_.isEmpty() || spinner_) {
        width += mark + kSymbolGap;
    }
    if (!badge_.isEmpty()) {
        width += kBadgeGap + badgeSize(badge_).width();
    }
    return {width, metrics.height()};
}

QSize FriendReminderButton::sizeHint() const
{
    const QSizeF content = contentSize();
    // Rounded up so that a fractional text width is not cut. Content of 126 in the primary style
    // asks for 126 + 28 = 154 by 40.
    return {qCeil(content.width() + 2 * style_.horizontalPadding()), qRound(style_.height())};
}

QSize FriendReminderButton::minimumSizeHint() const
{
    // Keeps a layout from squeezing the button below the width of its content.
    return sizeHint();
}

void FriendReminderButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so card, label and badge dim together.
    painter.setOpacity(drawnOpacity());
    const bool pressed = isDown();
    ui::paintRoundedCard(painter, QRectF(rect()), style_.cornerRadius(), style_.fill(pressed),
                         style_.outline());

    const QFont font = labelFont();
    const QColor color = style_.labelColor(pressed);
    const QSizeF content = contentSize();
    // x is the left edge of the next part and moves right as parts are drawn. At a width of 154
    // and content of 126 it starts at 14.
    qreal x = (width() - content.width()) / 2;
    const qreal mark = ui::fontSizeInPoints(font);
    if (spinner_) {
        ui::ActivityIndicator::paint(painter, QRectF(x, (height() - mark) / 2, mark, mark),
                                     ui::ActivityIndicator::currentPhase(), color);
        x += mark + kSymbolGap;
    } else if (!symbol_.isEmpty()) {
        ui::paintSymbol(painter, QRectF(x, (height() - mark) / 2, mark, mark), symbol_, mark, color,
                        ui::FontWeight::semibold);
        x += mark + kSymbolGap;
    }
    painter.setFont(font);
    painter.setPen(color);
    const QString text = currentText();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // The extra pixel keeps rounding from clipping the last letter; x advances by the bare text
    // width, as contentSize() counts it.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    x += textWidth;
    if (!badge_.isEmpty()) {
        const QSizeF size = badgeSize(badge_);
        const QRectF badgeRect(x + kBadgeGap, (height() - size.height()) / 2, size.width(), size.height());
        painter.fillPath(ui::capsule(badgeRect), ui::whiteAt(0.9));
        painter.setFont(ui::systemFont(kBadgeFontSize, ui::FontWeight::bold));
        painter.setPen(RootTheme::accent());
        painter.drawText(badgeRect, Qt::AlignCenter, badge_);
    }
}

} // namespace vellomark
