/*
 * Builds the frame of a modal sheet and keeps it in step with a set of fields. The constructor
 * makes the parts once and ends in apply(); setFields() returns to apply() when a value differs.
 * apply() hands the fields to the header, the content stack and the footer band, swaps the content
 * area when scrolling is switched on or off, and then places the card. A column layout arranges
 * the parts inside the card, while the shell paints the surface, shadows, bands and dividers
 * beneath them. That painted layer is cached under the size, pixel ratio and metrics it was drawn
 * for.
 */
#include "UI/VellomarkModalShell.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/KeyboardButton.h"
#include "UI/LanguageSource.h"
#include "UI/ScrollBars.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalHeaderGeometry.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkSourceExcerpt.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace vellomark {

using ui::FontWeight;
using ui::systemFont;
using ui::withOpacity;

namespace {

// Fixed here, unlike the band's vertical padding, which comes from the layout's metrics.
constexpr int kFooterHorizontalPadding = 30;
constexpr qreal kMarkFrame = 30;
constexpr qreal kMarkSymbolSize = 22;
constexpr qreal kAccentRailWidth = 5;
constexpr qreal kAccentRailRadius = 3;
constexpr qreal kBadgeFontSize = 13;
constexpr qreal kBadgeHorizontalPadding = 11;
constexpr qreal kBadgeHeight = 28;
constexpr qreal kCloseButtonOpacity = 0.92;

// Turns a metric into whole points for Qt's integer geometry. Halves round up, so 12.5 gives 13; a
// negative value, a NaN or an infinity gives 0.
int points(double value)
{
    return std::isfinite(value) ? static_cast<int>(std::lround(std::max(0.0, value))) : 0;
}

// The card inside a shell of `shellSize`: the shell less the outer margin on every side.
QRect cardIn(QSize shellSize, const VellomarkModalShellLayout& layout)
{
    // The inset is rounded before it is doubled, so both margins are equal. A shell smaller than
    // its margins gives an empty card, never a negative one: 60 wide with an inset of 40 leaves 0.
    const int inset = points(layout.outerRenderInset);
    return QRect(inset, inset, std::max(0, shellSize.width() - 2 * inset),
                 std::max(0, shellSize.height() - 2 * inset));
}

// The smallest shell whose card layer has rows and columns through the middle of its card
// that are those of every larger shell's layer along its sides. Each half of its card holds a
// corner (continuous corners ease over about one and a half radii: two are counted), the
// reach of both blurs, in the vertical the two shadows' offsets, and a pixel to spare; its
// width and height are odd, so that one middle point lies between the halves. None at a
// fractional device pixel ratio, where the points do not fall on whole pixels.
std::optional<QSize> stretchableLayerSize(const VellomarkModalShellLayout& l, qreal dpr)
{
    // Written as a negated comparison so that a NaN ratio is turned away along with those below 1.
    if (!(dpr >= 1) || dpr != std::floor(dpr)) {
        return std::nullopt;
    }
    // The lambdas and sums below count device pixels; the result goes back to points at the end.
    // The blur's sigma is scaled by the ratio before its reach is asked for.
    auto reach = [dpr](double shadowRadius) {
        return static_cast<double>(ui::gaussianBlurReach(ui::shadowSigma(shadowRadius) * dpr));
    };
    auto shift = [dpr](double offset) { return std::ceil(std::abs(offset) * dpr); };
    // A corner radius of 22 at a ratio of 2 gives ceil(2 * 22 * 2) + 1 = 89 pixels, before the
    // reach of the blurs is added.
    const double corner = std::ceil(2 * std::max(0.0, l.cornerRadius) * dpr) + 1;
    const double across = corner + reach(l.ambientShadowRadius) + reach(l.keyShadowRadius) + 1;
    // Shadow offsets are vertical only, so they lengthen the height alone. Their absolute value is
    // counted, as an upward shift needs the same room; offsets of 8 and 1 at a ratio of 2 add 16 +
    // 2 = 18 pixels.
    const double down = across + shift(l.ambientShadowY) + shift(l.keyShadowY);
    // Far beyond any screen: such a layer is drawn whole.
    constexpr double kLargestHalf = 1 << 16;
    // This has to come before the casts to int below: it stops a sum that is NaN or too large to
    // convert.
    if (!(across <= kLargestHalf) || !(down <= kLargestHalf)) {
        return std::nullopt;
    }
    // Dividing by the ratio and rounding up keeps at least the needed pixels in each half. With an
    // inset of 40 and 100 points across, the width is 2 * 140 + 1 = 281.
    const int inset = points(l.outerRenderInset);
    return QSize(2 * (inset + static_cast<int>(std::ceil(across / dpr))) + 1,
                 2 * (inset + static_cast<int>(std::ceil(down / dpr))) + 1);
}

// The small shell whose layer stretches to a shell of `shellSize`, when there is one.
std::optional<QSize> stretchedLayerSize(const VellomarkModalShellLayout& l, QSize shellSize, qreal dpr)
{
    // Both sides must fit, because the nine-patch can stretch its middle but not shrink its
    // corners. With no value the caller draws the layer at the shell's full size.
    const std::optional<QSize> small = stretchableLayerSize(l, dpr);
    if (small.has_value() && small->width() <= shellSize.width() && small->height() <= shellSize.height()) {
        return small;
    }
    return std::nullopt;
}

// The header mark: the named symbol in a 30 by 30 frame, or the accent rail when no symbol is
// named (an empty name still draws an empty frame).
class HeaderMark : public QWidget {
public:
    explicit HeaderMark(QWidget* parent) : QWidget(parent) {}

    // Only stores and repaints. The size that follows from these values is read through
    // markSize(), so the header has to place its parts again afterwards.
    void configure(const std::optional<QString>& symbol, double railHeight)
    {
        symbol_ = symbol;
        // A rail height that is negative or not finite becomes 0, which leaves a rail with no
        // area.
        railHeight_ = std::max(0.0, std::isfinite(railHeight) ? railHeight : 0.0);
        update();
    }
    bool showsRail() const { return !symbol_.has_value(); }
    // The size the header reserves for the mark. The rail's height is the layout's, while the
    // symbol's frame does not change with the layout.
    QSizeF markSize() const
    {
        return showsRail() ? QSizeF(kAccentRailWidth, railHeight_) : QSizeF(kMarkFrame, kMarkFrame);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (showsRail()) {
            painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), kAccentRailRadius),
                             VellomarkTheme::accent());
        } else {
            // Reading the optional is valid here because showsRail() is false exactly when it
            // holds a name.
            ui::paintSymbol(painter, rect(), *symbol_, kMarkSymbolSize, VellomarkTheme::accent(),
                            FontWeight::bold);
        }
    }

private:
    std::optional<QString> symbol_;
    double railHeight_ = 0;
};

// The short text in a capsule beside the title.
class HeaderBadge : public QWidget {
public:
    explicit HeaderBadge(QWidget* parent) : QWidget(parent)
    {
        setFont(systemFont(kBadgeFontSize, FontWeight::bold));
    }

    void configure(const QString& text, VellomarkModalHeaderBadgeStyle style)
    {
        text_ = text;
        style_ = style;
        setAccessibleName(text);
        update();
    }
    QString text() const { return text_; }
    QColor textColor() const
    {
        return style_ == VellomarkModalHeaderBadgeStyle::accent
                   ? VellomarkTheme::accent()
                   : withOpacity(VellomarkTheme::primaryText(), 0.78);
    }
    QColor capsuleColor() const
    {
        return style_ == VellomarkModalHeaderBadgeStyle::accent ? withOpacity(VellomarkTheme::accent(), 0.09)
                                                                : ui::blackAt(0.065);
    }
    QSize sizeHint() const override
    {
        // Rounded up so that a fractional text width is not cut off: a text 40.3 points wide needs
        // 62.3 with its padding and gets 63.
        const qreal width = QFontMetricsF(font()).horizontalAdvance(text_) + 2 * kBadgeHorizontalPadding;
        return {static_cast<int>(std::ceil(width)), static_cast<int>(kBadgeHeight)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::capsule(QRectF(rect())), capsuleColor());
        painter.setPen(textColor());
        painter.setFont(font());
        const QFontMetricsF metrics(font());
        const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPointF(kBadgeHorizontalPadding, baseline), text_);
    }

private:
    QString text_;
    VellomarkModalHeaderBadgeStyle style_ = VellomarkModalHeaderBadgeStyle::accent;
};

// The header's close button: an "xmark" on a faint black circle; the whole square takes clicks.
class ModalCloseButton : public QAbstractButton {
public:
    explicit ModalCloseButton(QWidget* parent) : QAbstractButton(parent)
    {
        ui::makeKeyboardButton(this, ui::RingShape::ellipse());
        ui::applyLanguage(this,
                          [this](const AppCopy& copy) { setAccessibleName(copy.pick("Close", "关闭")); });
    }

    // The fixed size resizes the button at once. Header::geometryFor() reads the button's width as
    // the side to reserve, so this has to run before the header is placed.
    void configure(double size, double iconSize, double backgroundOpacity)
    {
        iconSize_ = std::max(0.0, iconSize);
        backgroundOpacity_ = backgroundOpacity;
        setFixedSize(points(size), points(size));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The painter's opacity multiplies that of both the circle and the symbol: a background
        // opacity of 0.045 ends up at about 0.041.
        painter.setOpacity(kCloseButtonOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::blackAt(backgroundOpacity_));
        painter.drawEllipse(QRectF(rect()));
        ui::paintSymbol(painter, rect(), QStringLiteral("xmark"), iconSize_, VellomarkTheme::secondaryText(),
                        FontWeight::bold);
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    double iconSize_ = 0;
    double backgroundOpacity_ = 0;
};

// The hairline around the card, drawn over everything inside it.
class CardOutline : public QWidget {
public:
    explicit CardOutline(QWidget* parent) : QWidget(parent)
    {
        // The outline lies over the whole shell. Without this attribute it would take the mouse
        // events meant for the buttons and the content below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void configure(const QRectF& card, double radius, const QColor& color)
    {
        card_ = card;
        radius_ = radius;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (color_.alpha() == 0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the card's edge, so half of the line falls inside the card and
        // half outside. This is why the outline is a widget as large as the shell and not a child
        // of the card.
        painter.setPen(QPen(color_, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ui::continuousRoundedRect(card_, radius_));
    }

private:
    QRectF card_;
    double radius_ = 0;
    QColor color_;
};

// The content stack without scrolling: at the top of the area, as tall as it needs (or all the
// area when a view in it wants to grow, down to its minimum in a lower area), and cut off at
// the area's bottom.
class ClipArea : public QWidget {
public:
    // Takes the stack as its child but puts it in no layout; place() sizes it by hand. The filter
    // is what tells this area that the stack's content has changed.
    ClipArea(QWidget* stack, QWidget* parent) : QWidget(parent), stack_(stack)
    {
        stack_->setParent(this);
        stack_->installEventFilter(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {stack_->sizeHint().width(), naturalHeight(width())}; }
    // A minimum of 0 lets the card's column shrink this area below its content, which is then cut
    // off. ModalScrollArea answers the same and scrolls instead.
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return naturalHeight(width); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The stack's layout posts this event when something in it changes size. updateGeometry()
        // makes the card's column ask for the new height, and place() resizes the stack even when
        // the area itself keeps its size. The event is not consumed, so the stack still handles
        // it.
        if (watched == stack_ && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Wrapped text makes the height depend on the width, so the stack is asked for that width when
    // it supports it; otherwise its plain size hint counts.
    int naturalHeight(int width) const
    {
        return stack_->hasHeightForWidth() ? stack_->heightForWidth(width) : stack_->sizeHint().height();
    }
    void place()
    {
        // In an area 300 high, a stack with a natural height of 200 stays at 200, or fills the 300
        // if something in it expands vertically. If the area drops to 100 and the expanding
        // stack's minimum is 150, it keeps 150 and the lowest 50 are cut off.
        const int natural = naturalHeight(width());
        const bool grows =
            stack_->layout() != nullptr && (stack_->layout()->expandingDirections() & Qt::Vertical);
        stack_->setGeometry(0, 0, width(),
                            grows ? std::max(height(), stack_->minimumSizeHint().height()) : natural);
    }
    QWidget* stack_;
};

// The content stack in a vertical scroll view: as wide as the view, as tall as it needs.
class ModalScrollArea : public QScrollArea {
public:
    ModalScrollArea(QWidget* stack, bool showsIndicators, QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(showsIndicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // The stack's size is set by place(). With a resizable widget the scroll area would apply
        // its own sizing rules as well.
        setWidgetResizable(false);
        setAutoFillBackground(false);
        // The shell paints the content background beneath its children, so neither the area nor
        // its viewport may fill over it.
        viewport()->setAutoFillBackground(false);
        ui::applyOverlayScrollBarStyle(this);
        // The card's controls are the stops, not the area that scrolls them.
        ui::makePageScroller(this);
        setWidget(stack);
        // Has to follow setWidget(), which turns the widget's background filling on.
        stack->setAutoFillBackground(false);
        stack->installEventFilter(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override
    {
        QWidget* stack = widget();
        return {stack->sizeHint().width(), naturalHeight(width())};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return naturalHeight(width); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class goes first so that the viewport has its new width when place() reads it.
        QScrollArea::resizeEvent(event);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        // The base filter still has to see the stack's events: it updates the scroll bars when the
        // stack is resized.
        return QScrollArea::eventFilter(watched, event);
    }

private:
    int naturalHeight(int width) const
    {
        QWidget* stack = widget();
        return stack->hasHeightForWidth() ? stack->heightForWidth(width) : stack->sizeHint().height();
    }
    void place()
    {
        // Uses the viewport's width and not the area's, so that the stack never extends sideways
        // under a horizontal scroll that has no bar. The height may exceed the viewport; the
        // difference is the scroll range.
        const int width = viewport()->width();
        widget()->resize(width, naturalHeight(width));
    }
};

} // namespace

// The header row, laid out by hand so that every gap is exactly the layout's.
class VellomarkModalShell::Header : public QWidget {
public:
    explicit Header(VellomarkModalShell* shell) : QWidget(shell)
    {
        mark = new HeaderMark(this);
        title = new ui::TextLabel(this);
        title->setMaxLines(1);
        title->setColor(VellomarkTheme::primaryText());
        badge = new HeaderBadge(this);
        subtitle = new ui::TextLabel(this);
        subtitle->setMaxLines(2);
        subtitle->setColor(VellomarkTheme::secondaryText());
        ui::exposeText(
            title, [label = title] { return label->text(); }, QAccessible::Heading);
        ui::exposeText(subtitle, [label = subtitle] { return label->text(); });
        close = new ModalCloseButton(this);
        // The action is looked up at the moment of the click, so one replaced through setOnClose()
        // takes effect without a new connection. Calling an empty std::function would throw, hence
        // the test.
        connect(close, &QAbstractButton::clicked, this, [shell] {
            if (shell->onClose_) {
                shell->onClose_();
            }
        });
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Sets texts, fonts, the button's size and the visibility of the parts first and places them
    // last, because geometryFor() measures the parts as they stand.
    void configure(const VellomarkModalShellFields& fields)
    {
        const VellomarkModalShellLayout& l = fields.layout;
        layout_ = l;
        mark->configure(fields.headerSystemImage, l.accentRailHeight);
        title->setFont(systemFont(l.titleFontSize, FontWeight::heavy));
        title->setText(fields.title);
        // A badge that is missing, empty or made of spaces is treated alike: trimming leaves
        // nothing and the badge is hidden. The subtitle below follows the same rule.
        const QString badgeText = fields.headerBadge.value_or(QString()).trimmed();
        badge->configure(badgeText, fields.headerBadgeStyle);
        badge->setVisible(!badgeText.isEmpty());
        const QString subtitleText = fields.subtitle.value_or(QString()).trimmed();
        subtitle->setFont(systemFont(l.subtitleFontSize, FontWeight::semibold));
        subtitle->setText(subtitleText);
        subtitle->setVisible(!subtitleText.isEmpty());
        close->configure(l.closeButtonSize, l.closeIconSize, l.closeButtonBackgroundOpacity);
        close->setVisible(fields.chromePolicy.showsHeaderCloseButton);
        updateGeometry();
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return geometryFor(width).height; }
    QSize sizeHint() const override
    {
        // Measured at the largest width a widget can have, so that no part gives way and the ideal
        // width and the height without squeezing come out.
        const Geometry g = geometryFor(QWIDGETSIZE_MAX);
        return {g.idealWidth, g.height};
    }
    // No minimum width, as the title and the subtitle can give way. A narrow header may need more
    // height than this when the subtitle wraps; heightForWidth() reports that.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    HeaderMark* mark = nullptr;
    ui::TextLabel* title = nullptr;
    HeaderBadge* badge = nullptr;
    ui::TextLabel* subtitle = nullptr;
    ModalCloseButton* close = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            // A text changed (for example with the language): measure and place again.
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    using Geometry = VellomarkModalHeaderGeometry;

    // Collects what the parts measure now and leaves the arithmetic to
    // VellomarkModalHeaderGeometry::compute(). It moves nothing, so the size queries and place()
    // share it and agree on the height.
    Geometry geometryFor(int width) const
    {
        const VellomarkModalShellLayout& l = layout_;
        VellomarkModalHeaderMeasures m;
        m.topPadding = points(l.headerTopPadding);
        m.bottomPadding = points(l.headerBottomPadding);
        m.horizontalPadding = points(l.headerHorizontalPadding);
        m.spacing = points(l.headerSpacing);
        m.textSpacing = points(l.headerTextSpacing);
        const QSizeF markSize = mark->markSize();
        m.mark = QSize(static_cast<int>(std::lround(markSize.width())),
                       static_cast<int>(std::lround(markSize.height())));
        m.titleIdealWidth = title->sizeHint().width();
        // The title row is at least as high as one line of its font, rounded up, whatever the
        // label's own hint says: a line of 26.4 counts as 27.
        m.titleHeight = std::max(title->sizeHint().height(),
                                 static_cast<int>(std::ceil(QFontMetricsF(title->font()).height())));
        // isHidden() and not isVisible(): before the shell is first shown no child is visible, yet
        // the sizes are already asked for. isHidden() tells whether the part itself was switched
        // off.
        if (!badge->isHidden()) {
            m.badge = badge->sizeHint();
        }
        if (!subtitle->isHidden()) {
            m.subtitle = VellomarkModalHeaderMeasures::Subtitle{
                subtitle->sizeHint().width(),
                [label = subtitle](int columnWidth) { return label->heightForWidth(columnWidth); }};
        }
        if (!close->isHidden()) {
            m.closeSide = close->width();
        }
        return Geometry::compute(width, m);
    }

    // Hidden parts are placed too; they get the empty rectangles that compute() leaves for them.
    void place()
    {
        const Geometry g = geometryFor(width());
        mark->setGeometry(g.mark);
        title->setGeometry(g.title);
        badge->setGeometry(g.badge);
        subtitle->setGeometry(g.subtitle);
        close->setGeometry(g.close);
    }

    // The metrics of the last configure(), kept so that the header can be measured again on a
    // resize or a text change. They are all zero until the first call.
    VellomarkModalShellLayout layout_{};
};

// The order here has to match the struct's declaration and fromValues(). Every entry is a double,
// so two swapped metrics would compile and only show on screen.
std::array<double, VellomarkModalShellLayout::kMetricCount> VellomarkModalShellLayout::values() const
{
    return {headerTopPadding,
            headerBottomPadding,
            headerHorizontalPadding,
            headerSpacing,
            headerTextSpacing,
            titleFontSize,
            subtitleFontSize,
            accentRailHeight,
            closeButtonSize,
            closeIconSize,
            closeButtonBackgroundOpacity,
            contentHorizontalPadding,
            contentVerticalPadding,
            contentSpacing,
            footerVerticalPadding,
            cornerRadius,
            outerRenderInset,
            outerStrokeOpacity,
            keyShadowOpacity,
            keyShadowRadius,
            keyShadowY,
            ambientShadowOpacity,
            ambientShadowRadius,
            ambientShadowY};
}

VellomarkModalShellLayout VellomarkModalShellLayout::largeSheet()
{
    // Filled by position in declaration order: the second row starts with the content's vertical
    // padding of 22, followed by a spacing of 18, a footer padding of 18 and a corner radius of
    // 22. The outer inset is 0, so the card fills the whole shell.
    return {20, 18, 32, 14, 4, 22,   13,   36, 32, 14,   0.045, 32,
            22, 18, 18, 22, 0, 0.24, 0.02, 5,  1,  0.04, 20,    8};
}

VellomarkModalShellLayout VellomarkModalShellLayout::fromValues(const std::array<double, kMetricCount>& v)
{
    // Position decides the field, as in values(): v[15] becomes the corner radius and v[16] the
    // outer inset. A new metric has to be added at the same place in the struct, in both functions
    // and in largeSheet(), and kMetricCount raised.
    return {v[0],  v[1],  v[2],  v[3],  v[4],  v[5],  v[6],  v[7],  v[8],  v[9],  v[10], v[11],
            v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23]};
}

VellomarkModalShell::VellomarkModalShell(VellomarkModalShellFields fields, std::function<void()> onClose,
                                         QWidget* content, QWidget* footer, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), onClose_(std::move(onClose)), content_(content),
      footer_(footer)
{
    setObjectName(QStringLiteral("vellomarkModalShell"));
    setAttribute(Qt::WA_NoSystemBackground);
    card_ = new QWidget(this);
    // Buttons inside draw their growth and shadows on the card, cut off at its edges.
    ui::DecorationUnderlay::markAsDecorationSurface(card_);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header is given the shell so that its close button can reach the shell's action. It is
    // then moved into the card, where the column lays it out.
    header_ = new Header(this);
    header_->setParent(card_);
    dividers_[0] = new QWidget(card_);
    dividers_[1] = new QWidget(card_);
    for (QWidget* divider : dividers_) {
        // The dividers are empty widgets that only hold a point of height in the column;
        // paintEvent() fills their rectangles with colour.
        divider->setFixedHeight(1);
    }

    // Made without a parent, because buildContentArea() hands it to whichever area it creates and
    // takes it back before replacing that area.
    contentStack_ = new QWidget();
    auto* stack = new QVBoxLayout(contentStack_);
    // Always created, even without a source text. apply() fills it and hides it when there is
    // nothing to quote.
    sourceExcerpt_ = new VellomarkSourceExcerpt(QString(), QString(), contentStack_);
    stack->addWidget(sourceExcerpt_);
    if (content_ != nullptr) {
        stack->addWidget(content_);
    }

    column->addWidget(header_);
    column->addWidget(dividers_[0]);
    column->addWidget(dividers_[1]);
    // Built before the footer, so that Tab meets the content first: the header's close button,
    // the content, then the footer, as the card reads.
    buildContentArea();

    footerBand_ = new QWidget(card_);
    auto* footerLayout = new QVBoxLayout(footerBand_);
    footerLayout->setSpacing(0);
    if (footer_ != nullptr) {
        footerLayout->addWidget(footer_);
    }
    footerBand_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    column->addWidget(footerBand_);

    outline_ = new CardOutline(this);
    // Has to come last: it reaches the header, the stack, the footer band and the outline, which
    // must exist by then.
    apply();
}

VellomarkModalShell::~VellomarkModalShell() = default;

void VellomarkModalShell::setFields(const VellomarkModalShellFields& fields)
{
    // Equal fields end here, which saves laying everything out and drawing the shadows again.
    if (fields == fields_) {
        return;
    }
    fields_ = fields;
    apply();
}

void VellomarkModalShell::setOnClose(std::function<void()> onClose)
{
    onClose_ = std::move(onClose);
}

// Creates the area that suits the scrolling field and moves the existing stack into it, so the
// caller's content and its state survive the switch. It runs from the constructor and again from
// apply() when the field no longer matches builtScrolling_.
void VellomarkModalShell::buildContentArea()
{
    auto* column = static_cast<QVBoxLayout*>(card_->layout());
    if (contentArea_ != nullptr) {
        column->removeWidget(contentArea_);
        // Deleting the old area would delete its children with it, so the stack is detached first.
        contentStack_->setParent(nullptr);
        delete contentArea_;
        contentArea_ = nullptr;
    }
    if (fields_.allowsContentScrolling) {
        contentArea_ = new ModalScrollArea(contentStack_, fields_.showsContentScrollIndicators, card_);
    } else {
        contentArea_ = new ClipArea(contentStack_, card_);
    }
    // Detaching a widget with setParent() hides it, so it has to be shown again after the move.
    contentStack_->show();
    // At this point the column holds the header at 0 and the two dividers at 1 and 2. Inserting at
    // 2 pushes the second divider below the content, giving header, divider, content, divider,
    // footer. The same index holds on a rebuild, since the old area was removed first. The stretch
    // of 1 gives the content the spare height.
    column->insertWidget(2, contentArea_, 1);
    builtScrolling_ = fields_.allowsContentScrolling;
    if (footer_ != nullptr && footer_->parentWidget() != nullptr) {
        // A new content area joins the end of the window's Tab chain: the footer goes back
        // after it.
        QLayout* footerLayout = footer_->parentWidget()->layout();
        QWidget* band = footer_->parentWidget();
        footerLayout->removeWidget(footer_);
        // Going through no parent is what moves the footer in the Tab chain; setting the parent it
        // already has would change nothing. It also hides the footer, hence the show() below.
        footer_->setParent(nullptr);
        footer_->setParent(band);
        footerLayout->addWidget(footer_);
        footer_->show();
    }
}

void VellomarkModalShell::apply()
{
    const VellomarkModalShellLayout& l = fields_.layout;
    if (builtScrolling_ != fields_.allowsContentScrolling) {
        buildContentArea();
    }
    // The cast gives null for a ClipArea. It covers a change of the indicator setting alone, for
    // which the area is not rebuilt.
    if (auto* scroll = qobject_cast<QScrollArea*>(contentArea_)) {
        scroll->setVerticalScrollBarPolicy(fields_.showsContentScrollIndicators ? Qt::ScrollBarAsNeeded
                                                                                : Qt::ScrollBarAlwaysOff);
    }
    header_->configure(fields_);

    auto* stack = static_cast<QVBoxLayout*>(contentStack_->layout());
    const int cH = points(l.contentHorizontalPadding);
    const int cV = points(l.contentVerticalPadding);
    stack->setContentsMargins(cH, cV, cH, cV);
    stack->setSpacing(points(l.contentSpacing));
    const QString sourceText = fields_.sourceText.value_or(QString()).trimmed();
    sourceExcerpt_->setLabel(fields_.sourceLabel.value_or(QString()));
    sourceExcerpt_->setText(sourceText);
    sourceExcerpt_->setVisible(!sourceText.isEmpty());

    const int fV = points(l.footerVerticalPadding);
    footerBand_->layout()->setContentsMargins(kFooterHorizontalPadding, fV, kFooterHorizontalPadding, fV);

    // The fields' width and height are the card's size wherever there is room for it. In a
    // smaller host the card gives way: it narrows down to what its parts need, and it lowers
    // with its content area taking less.
    const int inset = points(l.outerRenderInset);
    // Clears any explicit minimum, so that minimumSizeHint() decides how far a layout may shrink
    // the shell.
    setMinimumSize(0, 0);
    // The fields measure the card, so the margin is added on both sides: a width of 500 with an
    // inset of 40 allows a shell of 580. Without a height the shell has no upper limit and takes
    // its height from its parts.
    setMaximumWidth(points(fields_.width) + 2 * inset);
    setMaximumHeight(fields_.height.has_value() ? points(*fields_.height) + 2 * inset : QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Maximum,
                  fields_.height.has_value() ? QSizePolicy::Maximum : QSizePolicy::Preferred);
    // Forces the next paint to draw the layer anew. The key holds the size, ratio and metrics but
    // not the theme's colours.
    layerKey_.reset();
    updateGeometry();
    // Called directly because a new inset, radius or stroke opacity may leave the shell's size
    // unchanged, and then Qt sends no resize event. The handler ignores its argument, so null is
    // fine.
    resizeEvent(nullptr);
    update();
}

QRect VellomarkModalShell::cardRect() const
{
    return cardIn(size(), fields_.layout);
}

QWidget* VellomarkModalShell::header() const
{
    return header_;
}

QWidget* VellomarkModalShell::headerMark() const
{
    return header_->mark;
}

ui::TextLabel* VellomarkModalShell::titleView() const
{
    return header_->title;
}

QWidget* VellomarkModalShell::badgeView() const
{
    return header_->badge;
}

ui::TextLabel* VellomarkModalShell::subtitleView() const
{
    return header_->subtitle;
}

QAbstractButton* VellomarkModalShell::closeButton() const
{
    // Asks whether the button itself is hidden, so the answer is right even before the shell is
    // shown.
    return header_->close->isHidden() ? nullptr : header_->close;
}

VellomarkSourceExcerpt* VellomarkModalShell::sourceExcerpt() const
{
    return sourceExcerpt_->isHidden() ? nullptr : sourceExcerpt_;
}

QScrollArea* VellomarkModalShell::scrollArea() const
{
    return qobject_cast<QScrollArea*>(contentArea_);
}

std::array<QRect, 2> VellomarkModalShell::dividerRects() const
{
    // Mapped from the card to the shell. The positions are those of the card's last layout pass.
    return {QRect(dividers_[0]->mapTo(this, QPoint(0, 0)), dividers_[0]->size()),
            QRect(dividers_[1]->mapTo(this, QPoint(0, 0)), dividers_[1]->size())};
}

QSize VellomarkModalShell::sizeHint() const
{
    const int inset = points(fields_.layout.outerRenderInset);
    const int cardWidth = points(fields_.width);
    if (fields_.height.has_value()) {
        return {cardWidth + 2 * inset, points(*fields_.height) + 2 * inset};
    }
    // Without a fixed height, the column is measured at the card's full width and not at its
    // current one, so that wrapped texts count with the lines they have there.
    const int cardHeight = card_->layout()->hasHeightForWidth()
                               ? card_->layout()->totalHeightForWidth(cardWidth)
                               : card_->layout()->totalSizeHint().height();
    return {cardWidth + 2 * inset, cardHeight + 2 * inset};
}

QSize VellomarkModalShell::minimumSizeHint() const
{
    // As narrow as the content and the footer allow (the header's texts wrap or elide).
    const int inset = points(fields_.layout.outerRenderInset);
    // The stack is asked directly because both kinds of content area report a minimum of 0. The
    // result never exceeds the card's own width: parts needing 520 in a card of 480 give 480 plus
    // the margins. The height is the margins alone, as the content area can shrink away.
    const int parts =
        std::max(contentStack_->minimumSizeHint().width(), footerBand_->minimumSizeHint().width());
    return {std::min(points(fields_.width), parts) + 2 * inset, 2 * inset};
}

bool VellomarkModalShell::event(QEvent* event)
{
    // The shell has no layout of its own, so a change inside the card arrives as this event.
    // Passing it on makes the host's layout ask for sizeHint() again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QWidget::event(event);
}

// Places the card and the outline by hand. apply() relies on this too, so it must not depend on
// the event.
void VellomarkModalShell::resizeEvent(QResizeEvent*)
{
    card_->setGeometry(cardRect());
    outline_->setGeometry(rect());
    static_cast<CardOutline*>(outline_)->configure(
        QRectF(cardRect()), fields_.layout.cornerRadius,
        withOpacity(VellomarkModalTheme::floatingHairline(), fields_.layout.outerStrokeOpacity));
    // Keeps the hairline above the card and the parts inside it.
    outline_->raise();
}

QImage VellomarkModalShell::cardLayerImage(const VellomarkModalShellLayout& l, QSize shellSize, qreal dpr)
{
    QImage layer(shellSize * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is replaced below; an image must not
        // be reassigned while a painter is still active on it.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::continuousRoundedRect(QRectF(cardIn(shellSize, l)), l.cornerRadius),
                         VellomarkModalTheme::surface());
    }
    // The ambient shadow is cast by the card, the key shadow by the card with its ambient shadow;
    // the result is drawn as one layer.
    layer = ui::withShadow(layer,
                           {withOpacity(VellomarkModalTheme::floatingAmbientShadow(), l.ambientShadowOpacity),
                            l.ambientShadowRadius, QPointF(0, l.ambientShadowY)});
    // Takes the image that already carries the ambient shadow, so swapping the two steps would
    // give a different result.
    return ui::withShadow(layer, {withOpacity(VellomarkModalTheme::floatingKeyShadow(), l.keyShadowOpacity),
                                  l.keyShadowRadius, QPointF(0, l.keyShadowY)});
}

ui::NinePatch VellomarkModalShell::cardLayer(const VellomarkModalShellLayout& l, QSize shellSize, qreal dpr)
{
    const std::optional<QSize> small = stretchedLayerSize(l, shellSize, dpr);
    if (!small.has_value()) {
        // Empty margins go with an image that already has the shell's full size.
        return ui::NinePatch(cardLayerImage(l, shellSize, dpr), QMargins());
    }
    // All but the middle point of the small shell, in pixels (the ratio is whole here).
    const int ratio = static_cast<int>(dpr);
    // The sides are odd, so the halves are exact. A small shell 181 wide at a ratio of 2 gives
    // margins of 180 pixels left and right of a 362-pixel image; the 2 pixels between them are the
    // one point that stretches.
    const int side = (small->width() - 1) / 2 * ratio;
    const int end = (small->height() - 1) / 2 * ratio;
    return ui::NinePatch(cardLayerImage(l, *small, dpr), QMargins(side, end, side, end));
}

const ui::NinePatch& VellomarkModalShell::cachedCardLayer(qreal dpr) const
{
    const VellomarkModalShellLayout& l = fields_.layout;
    // A shell large enough to stretch is keyed by the small size, so resizing it keeps the key and
    // draws no shadows again. A smaller shell is keyed by its own size and is redrawn whenever
    // that changes.
    LayerKey key{stretchedLayerSize(l, size(), dpr).value_or(size()), dpr, l};
    // An empty key differs from any value, so the first paint and the one after apply() always
    // draw. The returned reference shows the new layer once a later call replaces it.
    if (layerKey_ != key) {
        layerCache_ = cardLayer(l, size(), dpr);
        layerKey_ = std::move(key);
    }
    return layerCache_;
}

void VellomarkModalShell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The ratio comes from the device being painted on, which can differ from the widget's own
    // when the shell is rendered into an image.
    const qreal dpr =
        painter.device() != nullptr ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    cachedCardLayer(dpr).draw(painter, rect());

    painter.setRenderHint(QPainter::Antialiasing);
    // Set after the layer is drawn, since the shadows lie outside the card. It rounds off the
    // fills below, whose square corners would otherwise stick out at the card's bottom.
    painter.setClipPath(ui::continuousRoundedRect(QRectF(cardRect()), fields_.layout.cornerRadius));
    auto inShell = [this](const QWidget* widget) {
        return QRect(widget->mapTo(this, QPoint(0, 0)), widget->size());
    };
    // The header gets no fill of its own, so the card's surface shows there. The dividers come
    // last, over the bands.
    painter.fillRect(inShell(contentArea_), VellomarkModalTheme::contentBackground());
    painter.fillRect(inShell(footerBand_), VellomarkModalTheme::footerBackground());
    for (const QWidget* divider : dividers_) {
        painter.fillRect(inShell(divider), VellomarkTheme::rowStroke());
    }
}

} // namespace vellomark
