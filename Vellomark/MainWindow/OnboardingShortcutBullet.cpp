/*
 * Lays out a checkmark, the word "Press", the painted key caps and the rest of the sentence, on
 * one line when they fit and otherwise with the sentence's end on a row below. The height queries,
 * the single-line test and the resize handler all go through geometryFor, so the height reported
 * to a parent layout matches where the children are placed. In the same way, capsLayout serves
 * both the measuring and the painting of the caps.
 */
#include "MainWindow/OnboardingShortcutBullet.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PaintedView.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellomark {

namespace {

// The mark and the gap after it take 14 + 10 = 24 pixels, so both rows of the sentence start at x
// = 24.
constexpr int kMarkWidth = 14;
constexpr int kMarkSpacing = 10;
constexpr int kMarkTopPadding = 5;
constexpr int kLeadSpacing = 8;
constexpr int kRowSpacing = 8;
constexpr int kColumnSpacing = 6;
constexpr qreal kCapHeight = 24;
constexpr qreal kCapPadding = 7;
constexpr qreal kCapSpacing = 4;

// Measuring and painting must use this same font, or the text would no longer match the cap
// widths.
QFont capFont()
{
    return ui::systemFont(13, ui::FontWeight::semibold);
}

QString capText(const ShortcutKeyToken& token)
{
    // A token with symbol "⌘" and label "Cmd" gives "⌘ Cmd"; one without a symbol gives the label
    // alone.
    return token.symbol ? *token.symbol + QLatin1Char(' ') + token.label : token.label;
}

// The key caps in a row, each a light rounded key with its symbol and label, with a "+"
// between two caps.
QSizeF capsSize(const QList<ShortcutKeyToken>& tokens)
{
    // Pieces run left to right from x = 0, so the last right edge is the total width. It is
    // rounded up so that a fractional width isn't cut off, and no tokens give width 0.
    const auto pieces = OnboardingShortcutBullet::capsLayout(tokens);
    return {pieces.isEmpty() ? 0.0 : std::ceil(pieces.last().frame.right()), kCapHeight};
}

void paintCaps(QPainter& painter, const QRectF& frame, const QList<ShortcutKeyToken>& tokens)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(capFont());
    for (const OnboardingShortcutBullet::CapsPiece& piece : OnboardingShortcutBullet::capsLayout(tokens)) {
        // The layout starts at the origin, so each piece is shifted to where the view's frame
        // begins.
        const QRectF box = piece.frame.translated(frame.topLeft());
        if (!piece.isSeparator) {
            ui::paintRoundedCard(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), 6, ui::blackAt(0.05),
                                 ui::blackAt(0.12));
        }
        painter.setPen(piece.isSeparator ? RootTheme::secondaryText() : RootTheme::primaryText());
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, piece.text);
    }
}

} // namespace

OnboardingShortcutBullet::OnboardingShortcutBullet(const CaptureHotKey& hotKey, const AppCopy& copy,
                                                   QWidget* parent)
    : QWidget(parent), tokens_(shortcutTokens(hotKey))
{
    const QFont font = ui::systemFont(15, ui::FontWeight::semibold);
    mark_ = new ui::SymbolView(QStringLiteral("checkmark.circle.fill"), 14, RootTheme::accent(),
                               ui::FontWeight::semibold, QSize(kMarkWidth, 16), this);
    press_ = new ui::TextLabel(font, RootTheme::secondaryText(), 1, this);
    press_->setText(copy.pick("Press", "按"));
    caps_ = new ui::PaintedView(this);
    // The caps are drawn rather than made of labels, so the view gets its size and painting from
    // these callbacks, and its accessible name from the spoken form of the shortcut.
    caps_->setMeasure([this] { return capsSize(tokens_); });
    caps_->setPainter([this](QPainter& painter, const QRectF& frame) { paintCaps(painter, frame, tokens_); });
    caps_->setAccessibleName(spokenShortcut(tokens_, copy.language));
    caps_->refresh();
    action_ = new ui::TextLabel(font, RootTheme::secondaryText(), 0, this);
    action_->setText(
        copy.pick("then drag over text you want to turn into tasks.", "后拖拽框选想转成任务的文字。"));
    // Without the height-for-width flag, a parent layout would not ask for the taller height
    // needed when the sentence wraps.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<OnboardingShortcutBullet::CapsPiece>
OnboardingShortcutBullet::capsLayout(const QList<ShortcutKeyToken>& tokens)
{
    const QFontMetricsF metrics(capFont());
    const QString separator = QStringLiteral("+");
    QList<CapsPiece> pieces;
    qreal x = 0;
    // With text advances of 20 and 10 and a "+" of 8, the first cap spans 0 to 34 (20 + 2 * 7),
    // the separator 34 to 50 (8 + 2 * 4) and the second cap 50 to 74.
    for (qsizetype index = 0; index < tokens.size(); ++index) {
        if (index > 0) {
            const qreal width = 2 * kCapSpacing + metrics.horizontalAdvance(separator);
            pieces.append({QRectF(x, 0, width, kCapHeight), separator, true});
            x += width;
        }
        const QString text = capText(tokens[index]);
        const qreal width = metrics.horizontalAdvance(text) + 2 * kCapPadding;
        pieces.append({QRectF(x, 0, width, kCapHeight), text, false});
        x += width;
    }
    return pieces;
}

OnboardingShortcutBullet::Geometry OnboardingShortcutBullet::geometryFor(int width) const
{
    Geometry geometry;
    const int left = kMarkWidth + kMarkSpacing;
    // Clamped to 1 so that a width of 24 or less still gives the label a positive width to wrap
    // in.
    const int sentenceWidth = std::max(1, width - left);
    const QSize press = press_->sizeHint();
    const QSize caps = caps_->sizeHint();
    const int leadHeight = std::max(press.height(), caps.height());
    const int leadWidth = press.width() + kLeadSpacing + caps.width();
    geometry.press = QRect(left, (leadHeight - press.height()) / 2, press.width(), press.height());
    // QRect::right() is left + width - 1, hence the added 1 before the gap.
    geometry.caps = QRect(geometry.press.right() + 1 + kLeadSpacing, (leadHeight - caps.height()) / 2,
                          caps.width(), caps.height());
    // The width of the text unwrapped, rounded up with one spare pixel so that rounding doesn't
    // force a line break.
    const int actionNatural =
        static_cast<int>(std::ceil(QFontMetricsF(action_->font()).horizontalAdvance(action_->text()))) + 1;
    // At width 560 the sentence has 536 pixels, so a lead of 100 leaves room for an action of up
    // to 428 (100 + 8 + 428 = 536); one pixel more moves it to the second row.
    if (leadWidth + kRowSpacing + actionNatural <= sentenceWidth) {
        const int actionHeight = action_->heightForWidth(actionNatural);
        const int height = std::max(leadHeight, actionHeight);
        // The action can be taller than the lead, so press and caps are centred again in the final
        // height.
        geometry.press.moveTop((height - press.height()) / 2);
        geometry.caps.moveTop((height - caps.height()) / 2);
        geometry.action =
            QRect(left + leadWidth + kRowSpacing, (height - actionHeight) / 2, actionNatural, actionHeight);
        geometry.height = height;
    } else {
        // Below the lead, the action may use the full sentence width and wrap. A lead of 24 and an
        // action of 36 put it at y = 30 and make the total height 66.
        const int actionHeight = action_->heightForWidth(sentenceWidth);
        geometry.action = QRect(left, leadHeight + kColumnSpacing, sentenceWidth, actionHeight);
        geometry.height = geometry.action.bottom() + 1;
    }
    return geometry;
}

bool OnboardingShortcutBullet::isSingleLine(int width) const
{
    const Geometry geometry = geometryFor(width);
    // On two rows the action starts below the whole lead row, so its top can't lie above the
    // bottom of "Press"; on one line the two are centred together and overlap.
    return geometry.action.top() < geometry.press.bottom();
}

QSize OnboardingShortcutBullet::sizeHint() const
{
    const int width = 560;
    return {width, heightForWidth(width)};
}

QSize OnboardingShortcutBullet::minimumSizeHint() const
{
    // The minimum width covers just the mark and the lead, since the action can wrap beneath them.
    // The height is the one for a width of 200.
    return {kMarkWidth + kMarkSpacing + press_->sizeHint().width() + kLeadSpacing + caps_->sizeHint().width(),
            heightForWidth(200)};
}

int OnboardingShortcutBullet::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

void OnboardingShortcutBullet::resizeEvent(QResizeEvent*)
{
    // No layout manages the children, so they are positioned here on each resize. The mark keeps
    // its fixed top offset whether the sentence takes one row or two.
    const Geometry geometry = geometryFor(width());
    mark_->setGeometry(0, kMarkTopPadding, kMarkWidth, 16);
    press_->setGeometry(geometry.press);
    caps_->setGeometry(geometry.caps);
    action_->setGeometry(geometry.action);
}

} // namespace vellomark
