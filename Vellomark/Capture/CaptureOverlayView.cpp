/*
 * Paints a full-screen selection overlay and turns mouse, keyboard and screen reader input into
 * one rectangle, which it hands to the session. Mouse drags write dragStart_, dragCurrent_ and
 * selectionRect_ directly, while arrow keys update keyboard_ first and then mirror it into the
 * same three members, so painting and capture need not know the source. A mouse press drops
 * keyboard_, which is how the code tells the two apart. Positions of painted parts come from
 * overlayLayout on each use, so drawing, hit tests and accessible items stay aligned. The buttons
 * are painted rather than child widgets, so focus_ tracks which one the keyboard is on.
 */
#include "Capture/CaptureOverlayView.h"

#include "Capture/ScreenCaptureSelectionSession.h"
#include "UI/Accessibility.h"
#include "UI/FocusRing.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vellomark {

namespace {

QColor black(qreal alpha)
{
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha));
}

QColor white(qreal alpha)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha));
}

// The interface font at a size in points and a weight.
QFont systemFont(int size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // The size is set in pixels because the view's units are Qt's logical pixels, which the
    // painter scales for the screen; a point size would also vary with the screen's DPI.
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

// A font whose digits all have the same width, so numbers do not jitter while dragging.
QFont digitsFont(int size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

QSizeF textSize(const QFont& font, const QString& text)
{
    // The single-line flag matches the one in drawText, so the measured box fits what is painted.
    return QFontMetricsF(font).size(Qt::TextSingleLine, text);
}

void drawText(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& colour,
              const QString& text)
{
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

const QColor kTeal(48, 176, 199);

QString promptTitle(const AppCopy& copy)
{
    return copy.pick("Drag to select screen area", "拖拽框选屏幕区域");
}

QString promptSubtitle(const AppCopy& copy)
{
    return copy.pick("Esc to cancel", "Esc 取消");
}

QString cancelTitle(const AppCopy& copy)
{
    return copy.pick("Cancel (Esc)", "取消 (Esc)");
}

// The painted buttons, as a screen reader lists them.
constexpr int kCancelItem = 0;
// Help has to stay the last index: when the circle is hidden the item count falls to 1, which
// leaves only index 0.
constexpr int kHelpItem = 1;

} // namespace

QString CaptureOverlayView::accessibleTitle(const AppCopy& copy)
{
    return copy.pick("Select Screen Area", "框选屏幕区域");
}

QString CaptureOverlayView::instructions(const AppCopy& copy)
{
    const QString stop = copy.pick(". ", "。");
    // keyboardInstructions ends with its own full stop, so only the first two parts need one
    // added.
    return promptTitle(copy) + stop + promptSubtitle(copy) + stop + keyboardInstructions(copy);
}

QString CaptureOverlayView::keyboardInstructions(const AppCopy& copy)
{
    return copy.pick(
        "Arrow keys move the crosshair. Shift with the arrow keys frames an area from it; the arrow "
        "keys then move the area. Hold Ctrl for larger steps. Return captures the area, Tab "
        "reaches the buttons.",
        "方向键移动十字线。按住 Shift 再按方向键，从十字线处框选区域；之后方向键移动该区域。按住 "
        "Ctrl 步长更大。回车截取该区域，Tab 切换到按钮。");
}

QString CaptureOverlayView::noAreaNotice(const AppCopy& copy)
{
    return copy.pick("No area is framed yet: hold Shift and press the arrow keys first.",
                     "尚未框选区域：请先按住 Shift 再按方向键。");
}

CaptureOverlayView::CaptureOverlayView(const CaptureOverlayDisplay& display,
                                       ScreenCaptureSelectionSession* session, const AppCopy& copy,
                                       const QImage& background)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      session_(session), display_(display), copy_(copy), background_(background)
{
    // Closing the window leaves the object alive, and it has no parent widget to delete it, so its
    // owner must.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // With this set Qt does not erase the widget before paintEvent, which therefore has to cover
    // the whole rectangle with the snapshot before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent, !background_.isNull());
    // Key events reach the view only while it has focus, and this policy lets it take focus by Tab
    // and by click.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setWindowTitle(QStringLiteral("Vellomark"));
    // Only the size is set here, with fractions cut off; placing the window on its display is left
    // to the code that shows it.
    resize(static_cast<int>(display.frame.width()), static_cast<int>(display.frame.height()));
    exposeToScreenReaders();
}

// The callbacks capture this and read the members when they are called, so a screen reader gets
// the current selection, focus and layout without the traits being set again. It also means they
// must not run after the view is gone.
void CaptureOverlayView::exposeToScreenReaders()
{
    ui::AccessibleTraits traits;
    traits.role = QAccessible::Dialog;
    traits.modal = true;
    traits.name = [this] { return accessibleTitle(copy_); };
    traits.description = [this] { return instructions(copy_); };
    traits.value = [this] { return accessibleValue(); };
    traits.itemCount = [this] { return overlayLayout().showsCancelHelp() ? 2 : 1; };
    // An index other than kCancelItem is taken as the help circle, here and in activate. A third
    // button would need its own case in both, and a higher itemCount.
    traits.item = [this](int item, int /*part*/) {
        const CaptureOverlayLayout layout = overlayLayout();
        ui::AccessibleItem element;
        element.role = QAccessible::Button;
        element.pressable = true;
        if (item == kCancelItem) {
            element.name = cancelTitle(copy_);
            element.rect = layout.cancelControlRect().toAlignedRect();
            element.focused = focus_ == KeyboardFocus::cancel;
        } else {
            element.name = copy_.pick("Keyboard Help", "键盘帮助");
            element.description = keyboardInstructions(copy_);
            element.rect = layout.cancelHelpRect().toAlignedRect();
            element.focused = focus_ == KeyboardFocus::help;
        }
        return element;
    };
    // Activation runs the same methods as the keyboard does, so both routes leave the view in the
    // same state.
    traits.activate = [this](int item, int /*part*/) {
        if (item == kCancelItem) {
            cancelSelection();
        } else {
            toggleKeyboardHelp();
        }
    };
    ui::setAccessibleTraits(this, std::move(traits));
}

QString CaptureOverlayView::accessibleValue() const
{
    // The notice comes first because it explains a Return that captured nothing; after it, an
    // empty rectangle must be caught before a size and origin are read out.
    if (showsNoAreaNotice_) {
        return noAreaNotice(copy_);
    }
    if (selectionRect_.isEmpty()) {
        return copy_.pick("No area framed", "未框选区域");
    }
    // A rectangle of zero size has its centre at its top-left corner, so with no pointer given the
    // label shows the selection's origin.
    const QString origin = loupeCoordinateLabel(QRectF(selectionRect_.topLeft(), QSizeF(0, 0)), std::nullopt);
    // Passing both texts in one arg call fills the two markers in a single pass, so nothing inside
    // the first text can be taken for a marker.
    return copy_.pick("Area %1 from %2", "区域 %1，起点 %2")
        .arg(selectionPixelSizeLabel(selectionRect_, badgeScaleFactor()), origin);
}

CaptureOverlayLayout CaptureOverlayView::overlayLayout() const
{
    // rect() starts at (0, 0), the same origin as mouse positions. The layout is built anew on
    // each call, so it follows a resize.
    return CaptureOverlayLayout{QRectF(rect())};
}

qreal CaptureOverlayView::badgeScaleFactor() const
{
    const QWindow* window = windowHandle();
    // windowHandle is null until the native window exists; until then the display's own factor
    // stands in.
    return window ? window->devicePixelRatio() : display_.backingScaleFactor;
}

QRectF CaptureOverlayView::normalizedSelection(const QPointF& a, const QPointF& b)
{
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y())};
}

void CaptureOverlayView::cancelSelection()
{
    // session_ is a QPointer and turns null when the session is destroyed, so a late Escape or
    // click then does nothing.
    if (session_) {
        session_->finish(ScreenCaptureSelectionSession::cancellation(copy_));
    }
}

void CaptureOverlayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A window that bypasses the window manager may not be given keyboard input on its own, so the
    // press asks for activation before focus; otherwise Escape and the arrow keys might not
    // arrive.
    activateWindow();
    setFocus(Qt::MouseFocusReason);
    const QPointF point = event->position();
    // The button is tested before any drag state is written, so pressing it does not replace the
    // selection.
    if (rectContainsPoint(overlayLayout().cancelControlRect(), point)) {
        cancelSelection();
        return;
    }
    // Both ends start at the press point, which gives an empty selection until the pointer moves.
    // Dropping keyboard_ hands the rectangle over to the mouse; a later arrow key starts again
    // from the centre of the screen.
    dragStart_ = point;
    dragCurrent_ = point;
    selectionRect_ = QRectF();
    keyboard_.reset();
    focus_ = KeyboardFocus::area;
    showsNoAreaNotice_ = false;
    update();
}

void CaptureOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking delivers moves with no button down, and framing by keyboard also sets
    // dragStart_. Without the button test, moving the mouse would then reshape an area framed with
    // the keys.
    if (!dragStart_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    dragCurrent_ = event->position();
    selectionRect_ = normalizedSelection(*dragStart_, *dragCurrent_);
    update();
}

void CaptureOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Covers a press and release with no useful move between them: from (100, 100) to (180, 160)
    // this gives 80 by 60. If a move already framed an area, that rectangle stands and the release
    // position is not used.
    if (selectionRect_.isEmpty() && dragStart_) {
        selectionRect_ = normalizedSelection(*dragStart_, event->position());
    }
    if (session_) {
        // The size is not tested here, unlike in captureFramedArea: a plain click passes an empty
        // rectangle, so complete has to expect one.
        session_->complete(display_, selectionRect_);
    }
}

// The order sets the priority. Escape cancels wherever the focus is, arrow keys come next and pull
// the focus back to the area, and only then do Return and Space act on the focused stop. Space on
// the area does nothing here and goes on to the base class.
void CaptureOverlayView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancelSelection();
        return;
    }
    if (frameWithArrowKey(*event)) {
        return;
    }
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (returnKey || event->key() == Qt::Key_Space) {
        switch (focus_) {
        case KeyboardFocus::cancel:
            cancelSelection();
            return;
        case KeyboardFocus::help:
            toggleKeyboardHelp();
            return;
        case KeyboardFocus::area:
            if (returnKey) {
                captureFramedArea();
                return;
            }
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

bool CaptureOverlayView::frameWithArrowKey(const QKeyEvent& event)
{
    using Direction = CaptureOverlayKeyboardFraming::Direction;
    std::optional<Direction> direction;
    switch (event.key()) {
    case Qt::Key_Left:
        direction = Direction::left;
        break;
    case Qt::Key_Right:
        direction = Direction::right;
        break;
    case Qt::Key_Up:
        direction = Direction::up;
        break;
    case Qt::Key_Down:
        direction = Direction::down;
        break;
    default:
        // False lets keyPressEvent go on to test Return and Space; true means the key has been
        // used up.
        return false;
    }
    // A drag under way keeps its rectangle.
    if (dragStart_ && !keyboard_ && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        // A start point without keyboard_ can only come from the mouse, since a press resets
        // keyboard_. The key is swallowed, so it neither changes the drag nor reaches the base
        // class.
        return true;
    }
    const QRectF bounds(rect());
    // The first arrow key already moves from the centre: on a 1000 by 800 screen, Right puts the
    // crosshair at (504, 400), not (500, 400).
    const CaptureOverlayKeyboardFraming from =
        keyboard_.value_or(CaptureOverlayKeyboardFraming::centredIn(bounds));
    const qreal step = (event.modifiers() & Qt::ControlModifier) ? CaptureOverlayKeyboardFraming::kLargeStep
                                                                 : CaptureOverlayKeyboardFraming::kStep;
    keyboard_ = from.moved(*direction, (event.modifiers() & Qt::ShiftModifier) != 0, step, bounds);
    // Mirrors the keyboard's state into the members the mouse uses. The anchor is empty before
    // Shift is first used, so dragStart_ is then empty too, and dragCurrent_ gives the loupe its
    // coordinates.
    dragStart_ = keyboard_->anchor;
    dragCurrent_ = keyboard_->point;
    // This stays empty while there is only a crosshair, which keeps paintEvent in its branch
    // without a selection.
    selectionRect_ = keyboard_->selection();
    showsNoAreaNotice_ = false;
    setKeyboardFocus(KeyboardFocus::area);
    // setKeyboardFocus returns early when the area already has the focus, so the moved frame needs
    // its own repaint.
    update();
    ui::notifyAccessibleValue(this);
    return true;
}

void CaptureOverlayView::captureFramedArea()
{
    // Only the area on the screen is captured; without one nothing is, and the card says why.
    if (!isSelectionLargeEnough(selectionRect_)) {
        // The crosshair shows where framing starts.
        if (!keyboard_ && !dragStart_) {
            // Reached only when neither the keys nor the mouse has set a starting point, so an
            // area that is merely too small keeps its position.
            keyboard_ = CaptureOverlayKeyboardFraming::centredIn(QRectF(rect()));
            dragCurrent_ = keyboard_->point;
        }
        showsNoAreaNotice_ = true;
        // The notice is drawn inside the help card, so the card is forced open rather than
        // toggled; a toggle would hide it if it were already showing.
        showsKeyboardHelp_ = true;
        update();
        ui::notifyAccessibleValue(this);
        return;
    }
    if (session_) {
        session_->complete(display_, selectionRect_);
    }
}

void CaptureOverlayView::toggleKeyboardHelp()
{
    showsKeyboardHelp_ = !showsKeyboardHelp_;
    // The notice goes either way, so a card opened again shows the instructions alone.
    showsNoAreaNotice_ = false;
    update();
}

// Walks the painted stops in the order area, cancel, help, wrapping at both ends. Qt calls this
// for Tab and Shift+Tab, which for real child widgets would pick the next one.
bool CaptureOverlayView::focusNextPrevChild(bool next)
{
    std::vector<KeyboardFocus> stops{KeyboardFocus::area, KeyboardFocus::cancel};
    if (overlayLayout().showsCancelHelp()) {
        stops.push_back(KeyboardFocus::help);
    }
    const auto at = std::find(stops.begin(), stops.end(), focus_);
    // If the help circle has the focus but is no longer shown, it is not among the stops, and the
    // walk goes on as if from the area.
    const auto index = at == stops.end() ? 0 : std::distance(stops.begin(), at);
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    // Going back adds count - 1 instead of subtracting 1, since % on a negative number would give
    // a negative index. From the area with three stops, (0 + 2) % 3 = 2 lands on help.
    setKeyboardFocus(stops[static_cast<std::size_t>((index + (next ? 1 : count - 1)) % count)]);
    // True tells Qt the key was handled, so focus stays in this window and Tab does not go on to
    // keyPressEvent.
    return true;
}

void CaptureOverlayView::setKeyboardFocus(KeyboardFocus focus)
{
    if (focus == focus_) {
        return;
    }
    // The accessible items read focus_ for their focused flag, so it has to change before the
    // notification; a screen reader that asks in response then gets the new stop.
    focus_ = focus;
    update();
    switch (focus_) {
    case KeyboardFocus::area:
        ui::notifyAccessibleFocus(this);
        break;
    case KeyboardFocus::cancel:
        ui::notifyAccessibleFocus(this, kCancelItem);
        break;
    case KeyboardFocus::help:
        ui::notifyAccessibleFocus(this, kHelpItem);
        break;
    }
}

// Paints back to front: snapshot, dimming, controls, selection details, help card and last the
// focus ring. An empty selection takes the first branch, and that includes a frame with width but
// no height, so the crosshair stays until both sides have grown.
void CaptureOverlayView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (background_.isNull()) {
        painter.fillRect(bounds, Qt::black);
    } else {
        painter.drawImage(bounds, background_);
    }
    const CaptureOverlayLayout layout = overlayLayout();

    if (selectionRect_.isEmpty()) {
        painter.fillRect(bounds, black(0.34));
        // Once the keyboard has a crosshair, the crosshair and the keyboard's card say what to
        // do; the centred prompt would hide the middle of the screen.
        if (!keyboard_) {
            drawPromptCard(painter, layout.promptCardRect());
        }
        drawCancelControl(painter, layout.cancelControlRect());
        drawCancelHelpBubble(painter, layout.cancelHelpRect());
        if (keyboard_) {
            drawCrosshair(painter, keyboard_->point);
        }
        // Painted after the crosshair, so its lines do not run through the instructions.
        drawKeyboardHelp(painter);
        drawKeyboardFocus(painter, layout);
        return;
    }

    QPainterPath dimmed;
    // Under the odd-even rule the selection lies inside two rectangles and counts as outside the
    // path, so the dimming leaves a clear hole there.
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(bounds);
    dimmed.addRect(selectionRect_);
    painter.fillPath(dimmed, black(0.28));
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selectionRect_);
    drawCancelControl(painter, layout.cancelControlRect());
    drawCancelHelpBubble(painter, layout.cancelHelpRect());
    drawSizeBadge(painter, selectionRect_);
    drawLoupe(painter, selectionRect_);
    drawKeyboardHelp(painter);
    drawKeyboardFocus(painter, layout);
}

void CaptureOverlayView::drawCrosshair(QPainter& painter, const QPointF& point) const
{
    // Two lines across the screen, dark under light so they show on any picture, and the loupe
    // with the crosshair's coordinates.
    const QPointF at(point.x() + 0.5, point.y() + 0.5);
    const QRectF bounds(rect());
    // The wide dark line must come first, so the narrow light one leaves a dark edge 1 point wide
    // on both sides. The half-point shift puts the light line exactly over 500 to 501 for a point
    // at 500, instead of blurring it across two rows.
    for (const auto& [pen, width] : {std::pair{black(0.55), 3.0}, std::pair{white(0.92), 1.0}}) {
        painter.setPen(QPen(pen, width));
        painter.drawLine(QPointF(bounds.left(), at.y()), QPointF(bounds.right(), at.y()));
        painter.drawLine(QPointF(at.x(), bounds.top()), QPointF(at.x(), bounds.bottom()));
    }
    // The zero-size rectangle only places the loupe beside the crosshair; the label itself comes
    // from dragCurrent_, which the keyboard code keeps equal to this point.
    drawLoupe(painter, QRectF(point, QSizeF(0, 0)));
}

void CaptureOverlayView::drawKeyboardHelp(QPainter& painter) const
{
    if (!showsKeyboardHelp_) {
        return;
    }
    const CaptureOverlayLayout layout = overlayLayout();
    const QString text = showsNoAreaNotice_
                             ? noAreaNotice(copy_) + QStringLiteral("\n\n") + keyboardInstructions(copy_)
                             : keyboardInstructions(copy_);
    const QFont font = systemFont(14, QFont::DemiBold);
    // The height of 10000 is just generous room, so that wrapping is limited by the width alone.
    // Font, wrapping and text have to match the drawing below, or the card would not fit its text.
    const QRectF block = QFontMetricsF(font).boundingRect(QRectF(0, 0, layout.keyboardHelpTextWidth(), 10000),
                                                          Qt::TextWordWrap | Qt::AlignLeft, text);
    const QRectF card = layout.keyboardHelpRect(block.size());
    drawElevatedRoundedRect(painter, card, 14, black(0.82));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The inset of 16 has to equal kHelpPadding in the layout, which added it around the measured
    // block; a larger inset would wrap the text differently and cut it off.
    painter.drawText(card.adjusted(16, 16, -16, -16), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

void CaptureOverlayView::drawKeyboardFocus(QPainter& painter, const CaptureOverlayLayout& layout) const
{
    QRectF frame;
    ui::RingShape shape;
    switch (focus_) {
    case KeyboardFocus::area:
        // The area needs no ring, as the crosshair or the selection's border already shows where
        // the keys act.
        return;
    case KeyboardFocus::cancel:
        frame = layout.cancelControlRect();
        shape = ui::RingShape::roundedRect(12);
        break;
    case KeyboardFocus::help:
        frame = layout.cancelHelpRect();
        shape = ui::RingShape::ellipse();
        break;
    }
    // Over a dimmed screen of any colour the application's ring rides on a light band.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(white(0.9), 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape.around(frame));
    // Drops the wide pen before the application's own ring is painted on top of the band.
    painter.restore();
    ui::paintFocusRing(painter, frame, shape);
    // The help circle stays above the cancel button's ring, as it stands above the button.
    if (focus_ == KeyboardFocus::cancel) {
        drawCancelHelpBubble(painter, layout.cancelHelpRect());
    }
}

void CaptureOverlayView::drawPromptCard(QPainter& painter, const QRectF& rect) const
{
    drawElevatedRoundedRect(painter, rect, 14, black(0.78));
    const QString title = promptTitle(copy_);
    const QString subtitle = promptSubtitle(copy_);
    const QFont titleFont = systemFont(18, QFont::Bold);
    const QFont subtitleFont = systemFont(14, QFont::DemiBold);
    const QSizeF titleSize = textSize(titleFont, title);
    const QSizeF subtitleSize = textSize(subtitleFont, subtitle);
    // Centres title, gap and subtitle as one block: heights of 22 and 17 make 49 with the gap, so
    // the title starts 24.5 above the card's centre.
    const qreal top = rect.center().y() - (titleSize.height() + 10 + subtitleSize.height()) / 2;
    drawText(painter, QRectF(rect.left(), top, rect.width(), titleSize.height()), titleFont, Qt::white,
             title);
    drawText(painter, QRectF(rect.left(), top + titleSize.height() + 10, rect.width(), subtitleSize.height()),
             subtitleFont, white(0.62), subtitle);
}

void CaptureOverlayView::drawCancelControl(QPainter& painter, const QRectF& rect) const
{
    drawElevatedRoundedRect(painter, rect, 12, black(0.78));
    drawText(painter, rect, systemFont(15, QFont::Bold), Qt::white, cancelTitle(copy_));
}

void CaptureOverlayView::drawCancelHelpBubble(QPainter& painter, const QRectF& rect) const
{
    // The test sits here so that paintEvent and drawKeyboardFocus can both call this without
    // checking first.
    if (!overlayLayout().showsCancelHelp()) {
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.94));
    painter.drawEllipse(rect);
    drawText(painter, rect, systemFont(22, QFont::DemiBold), black(0.72), QStringLiteral("?"));
}

void CaptureOverlayView::drawSizeBadge(QPainter& painter, const QRectF& selection) const
{
    const QString label = selectionPixelSizeLabel(selection, badgeScaleFactor());
    const QFont font = digitsFont(12, QFont::DemiBold);
    const QRectF badge = overlayLayout().sizeBadgeRect(selection, textSize(font, label));
    painter.setPen(Qt::NoPen);
    painter.setBrush(black(0.72));
    painter.drawRoundedRect(badge, 6, 6);
    // Takes off the padding that sizeBadgeRect added, 16 across and 8 down, which leaves just the
    // measured text box.
    drawText(painter, badge.adjusted(8, 4, -8, -4), font, Qt::white, label);
}

void CaptureOverlayView::drawLoupe(QPainter& painter, const QRectF& selection) const
{
    // The selection decides only where the circle goes. Inside it is a plain cross with a
    // coordinate label, not an enlarged piece of the picture.
    const QRectF circle = overlayLayout().loupeRect(selection);
    painter.setPen(QPen(kTeal, 2));
    painter.setBrush(black(0.72));
    painter.drawEllipse(circle);
    const QPointF centre = circle.center();
    painter.setPen(QPen(white(0.82), 1));
    painter.drawLine(QPointF(centre.x() - 22, centre.y()), QPointF(centre.x() + 22, centre.y()));
    painter.drawLine(QPointF(centre.x(), centre.y() - 22), QPointF(centre.x(), centre.y() + 22));
    // The label follows the moving end of the drag and falls back to the selection's centre only
    // when dragCurrent_ is empty.
    const QString label = loupeCoordinateLabel(selection, dragCurrent_);
    const QFont font = digitsFont(10, QFont::Medium);
    const QSizeF size = textSize(font, label);
    drawText(painter,
             QRectF(centre.x() - size.width() / 2, circle.bottom() - 12 - size.height(), size.width(),
                    size.height()),
             font, Qt::white, label);
}

void CaptureOverlayView::drawElevatedRoundedRect(QPainter& painter, const QRectF& rect, qreal radius,
                                                 const QColor& fill)
{
    // A soft shadow 8 points below: a few widening, fading layers approximate an 18-point blur.
    painter.save();
    painter.setPen(Qt::NoPen);
    constexpr int kLayers = 6;
    for (int layer = kLayers; layer >= 1; --layer) {
        // The outermost layer reaches 9 points beyond the card and the innermost 1.5. Where all
        // six overlap, their alpha of about 0.043 each builds up to roughly 0.23, and it thins out
        // towards the edge. The radius grows by the same amount, so the corners stay parallel.
        const qreal spread = 18.0 * layer / kLayers;
        painter.setBrush(black(0.26 / kLayers));
        painter.drawRoundedRect(
            rect.translated(0, 8).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
            radius + spread / 2, radius + spread / 2);
    }
    // The card goes on last, so its fill covers the middle of the shadow; since the fills used are
    // translucent, the shadow still darkens them a little.
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

} // namespace vellomark
