/*
 * Supplies the cells, texts, buttons, header, footer and filter chips from which the friend lists
 * are put together, along with paint helpers that draw with the caller's painter. The chips come
 * in two steps: addFriendContactChips() creates them in the order of kAllFriendContactFilters, and
 * showFriendContactChips() later fills them by that same order. A click on a chip only reports its
 * filter; the marking changes when the owner calls the second function.
 */
#include "FriendReminders/UI/FriendListParts.h"

#include "FriendReminders/UI/FriendModalHeaderText.h"
#include "FriendReminders/UI/FriendReminderButton.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/KeyboardGroup.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QHBoxLayout>

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace vellomark {

namespace {

// Used for both measuring and painting the chips and the link; if the two fonts differed, texts
// would be clipped or off centre.
QFont chipFont()
{
    return ui::systemFont(13, ui::FontWeight::bold);
}

constexpr qreal kLinkSpacing = 6;
constexpr qreal kChevronSize = 13;

// Wants its column's width, takes less when the row has no more room.
class FlexibleCell : public QWidget {
public:
    FlexibleCell(int width, int minimum, QWidget* parent) : QWidget(parent), width_(width)
    {
        // A negative minimum stands for none given, and two fifths of the width applies: 150 gives
        // 60. The multiplication comes first because 2 / 5 alone is 0 in integers.
        setMinimumWidth(minimum >= 0 ? minimum : width * 2 / 5);
        setMaximumWidth(width);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Asks for the column's width whatever the content wants, so cells of one column start from
    // the same size in header and rows.
    QSize sizeHint() const override { return {width_, QWidget::sizeHint().height()}; }

private:
    int width_;
};

} // namespace

VellomarkModalShellLayout friendListModalLayout()
{
    // The values are matched by position, so a field added or moved in VellomarkModalShellLayout
    // shifts their meaning.
    return {20, 18, 32, 14, 4, 22,   13,   36, 32, 14,   0.045, 32,
            22, 18, 18, 22, 0, 0.24, 0.02, 5,  1,  0.04, 20,    8};
}

// The cell takes over the content: it becomes a child of the cell and is deleted with it.
QWidget* friendListCell(QWidget* content, int width, Qt::Alignment alignment, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    content->setParent(box);
    layout->addWidget(content, 0, alignment | Qt::AlignVCenter);
    return box;
}

QWidget* friendFlexibleListCell(QWidget* content, int width, QWidget* parent, int minimum,
                                Qt::Alignment alignment)
{
    auto* box = new FlexibleCell(width, minimum, parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    content->setParent(box);
    // With an alignment the content keeps its own size policy and sits inside the cell; without
    // one it goes on to be stretched.
    if (alignment) {
        layout->addWidget(content, 0, alignment | Qt::AlignVCenter);
        return box;
    }
    // Ignored takes the content's own width out of the layout, so a long text cannot claim more
    // than the cell has. The vertical policy stays as it was.
    content->setSizePolicy(QSizePolicy::Ignored, content->sizePolicy().verticalPolicy());
    layout->addWidget(content, 1, Qt::AlignVCenter);
    return box;
}

ui::TextLabel* friendListText(const QString& text, qreal size, ui::FontWeight weight, const QColor& color,
                              QWidget* parent, ui::FontDesign design)
{
    auto* label = new ui::TextLabel(ui::systemFont(size, weight, design), color, 1, parent);
    label->setText(ui::singleLineText(text));
    return label;
}

// The provider holds the two pointers, not copies of the text, so they must outlive the button, as
// string literals do.
QAbstractButton* friendMiniButton(const char* english, const char* chinese, const QColor& color,
                                  std::function<void()> action, QWidget* parent)
{
    auto* button = new FriendReminderButton(
        FriendReminderButtonStyle::mini(color),
        [english, chinese](const AppCopy& copy) { return copy.pick(english, chinese); }, parent);
    // The action is stored in the connection and goes away with the button.
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    return button;
}

ui::TextLabel* friendListHeaderTitle(bool modal, ui::TextProvider title, QWidget* parent)
{
    if (modal) {
        return new FriendModalHeaderText(std::move(title), parent);
    }
    auto* label =
        new ui::TextLabel(ui::systemFont(12, ui::FontWeight::bold), RootTheme::secondaryText(), 1, parent);
    label->setText(std::move(title));
    return label;
}

void paintFriendListHeader(QPainter& painter, const QRect& rect, bool modal)
{
    if (modal) {
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect), 8),
                         ui::withOpacity(RootTheme::appBackground(), 0.92));
    }
    // QRect::bottom() is top + height - 1, so the line fills the last pixel row inside the rect: y
    // = 31 for a height of 32 from 0. It comes after the band so that the band does not cover it.
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), RootTheme::softStroke());
}

// The view has no parent, so the caller owns it until it is placed in another widget; the buttons
// and row go with it. Neither button is connected here, which is left to the caller. In the row,
// an item inserted at index 1 sits beside Refresh, and one at index 2 beside Close.
FriendListModalFooter makeFriendListModalFooter()
{
    FriendListModalFooter footer;
    footer.view = new QWidget;
    footer.row = new QHBoxLayout(footer.view);
    footer.row->setContentsMargins(0, 0, 0, 0);
    footer.row->setSpacing(12);
    auto* refresh = new VellomarkModalButton(
        VellomarkModalButtonKind::ghost, [](const AppCopy& copy) { return copy.pick("Refresh", "刷新"); },
        footer.view);
    refresh->setSymbol(QStringLiteral("arrow.clockwise"));
    auto* close = new VellomarkModalButton(
        VellomarkModalButtonKind::primary, [](const AppCopy& copy) { return copy.pick("Close", "关闭"); },
        footer.view);
    footer.refresh = refresh;
    footer.close = close;
    footer.row->addWidget(refresh);
    footer.row->addStretch(1);
    footer.row->addWidget(close);
    return footer;
}

QList<FriendListChip*> addFriendContactChips(QBoxLayout* row, FriendListChip::Size size, QWidget* parent,
                                             std::function<void(FriendContactFilter)> onSelect)
{
    // The chips are one keyboard stop: a tab list whose selected tab is the current filter.
    auto* strip = new QWidget(parent);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    // Copied once, so the caller must set the row's spacing before this call.
    stripRow->setSpacing(row->spacing());
    QList<FriendListChip*> chips;
    for (FriendContactFilter filter : kAllFriendContactFilters) {
        auto* chip = new FriendListChip(size, strip);
        QObject::connect(chip, &QAbstractButton::clicked, chip, [onSelect, filter] {
            if (onSelect) {
                onSelect(filter);
            }
        });
        chips << chip;
        stripRow->addWidget(chip);
    }
    row->addWidget(strip);
    // The group is not returned; showFriendContactChips() finds it again as a direct child of the
    // strip.
    auto* group = new ui::KeyboardGroup(
        strip, Qt::Horizontal, [](const AppCopy& copy) { return copy.pick("Contact filter", "联系人筛选"); });
    group->setMembers({chips.cbegin(), chips.cend()}, ui::RingShape::roundedRect(8));
    group->setSelection([](const QAbstractButton* member) {
        const auto* chip = qobject_cast<const FriendListChip*>(member);
        return chip != nullptr && chip->isCurrent();
    });
    return chips;
}

// Expects the list from addFriendContactChips(), unsorted and still in its strip. Titles are
// written as plain strings in the current language, so call it again after a change of language,
// filter, contacts or requests.
void showFriendContactChips(const QList<FriendListChip*>& chips, FriendContactFilter current,
                            const QList<FriendConnection>& contacts, const QList<FriendConnection>& requests)
{
    const AppCopy copy = ui::LanguageSource::shared().copy();
    for (qsizetype i = 0; i < chips.size() && i < qsizetype(kAllFriendContactFilters.size()); ++i) {
        const FriendContactFilter filter = kAllFriendContactFilters[static_cast<std::size_t>(i)];
        chips[i]->setChip(
            friendContactFilterTitle(filter, copy, friendContactFilterCount(filter, contacts, requests)),
            filter == current);
    }
    // Comes after the loop because the group's selection test reads isCurrent(); any earlier it
    // would still see the previous chip as selected.
    if (!chips.isEmpty()) {
        if (auto* group = chips.constFirst()->parentWidget()->findChild<ui::KeyboardGroup*>(
                QString(), Qt::FindDirectChildrenOnly)) {
            group->selectionChanged();
        }
    }
}

// The indent is also taken off the width, so the line still ends at the right edge: an indent of
// 44 in a width of 300 leaves 256.
void paintFriendListRowHairline(QPainter& painter, const QRect& rect, int indent)
{
    painter.fillRect(QRect(rect.left() + indent, rect.bottom(), rect.width() - indent, 1),
                     RootTheme::softStroke());
}

void paintFriendListRowHover(QPainter& painter, const QRect& rect, bool hovering)
{
    if (hovering) {
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect), 8),
                         ui::withOpacity(RootTheme::accent(), 0.045));
    }
}

FriendListChip::FriendListChip(Size size, QWidget* parent) : QAbstractButton(parent), size_(size)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(size == Size::modal ? 32 : 30);
    ui::makeKeyboardButton(this, ui::RingShape::roundedRect(8));
}

void FriendListChip::setChip(const QString& title, bool isCurrent)
{
    // Calls that change nothing skip the new layout and repaint. Otherwise both are needed: a new
    // count can change the width, and a new current state the colours.
    if (title == text() && isCurrent == current_) {
        return;
    }
    setText(title);
    current_ = isCurrent;
    updateGeometry();
    update();
}

QSize FriendListChip::sizeHint() const
{
    const qreal padding = size_ == Size::modal ? 11 : 10;
    // Rounded up so the text is not squeezed: a title of 40.3 in a modal gives 40.3 + 22 = 62.3,
    // so 63. The height is the one fixed in the constructor.
    return {qCeil(QFontMetricsF(chipFont()).horizontalAdvance(text()) + 2 * padding), height()};
}

void FriendListChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::transparent;
    // The current filter's fill wins over the modal's grey; other chips in a panel stay
    // transparent and skip the fill.
    if (current_) {
        fill = ui::withOpacity(RootTheme::accent(), 0.1);
    } else if (size_ == Size::modal) {
        fill = ui::withOpacity(Qt::black, 0.035);
    }
    if (fill.alpha() > 0) {
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 8), fill);
    }
    painter.setFont(chipFont());
    painter.setPen(current_ ? RootTheme::accent() : RootTheme::secondaryText());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

FriendViewAllLink::FriendViewAllLink(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(22);
    // The whole row width takes clicks, while paintEvent() centres the visible content within it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::makeKeyboardButton(this, ui::RingShape::roundedRect(6));
}

void FriendViewAllLink::setTexts(const QString& title, const QString& detail)
{
    setText(title);
    detail_ = detail;
    updateGeometry();
    update();
}

// paintEvent() uses this width to centre the content, so both must count the same parts and gaps.
// Texts of 50.2 and 30.1 give 50.2 + 6 + 13 + 6 + 30.1 = 105.3, so 106; in a link 400 wide,
// drawing starts at x = 147.
QSize FriendViewAllLink::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    qreal width = metrics.horizontalAdvance(text()) + kLinkSpacing + kChevronSize;
    if (!detail_.isEmpty()) {
        width += kLinkSpacing + metrics.horizontalAdvance(detail_);
    }
    return {qCeil(width), height()};
}

void FriendViewAllLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = chipFont();
    const QFontMetricsF metrics(font);
    const qreal content = sizeHint().width();
    qreal x = (width() - content) / 2;
    painter.setFont(font);
    painter.setPen(RootTheme::accent());
    for (const QString& part : {text(), detail_}) {
        // An empty detail must not advance x, since sizeHint() counts no gap for it.
        if (part.isEmpty()) {
            continue;
        }
        const qreal advance = metrics.horizontalAdvance(part);
        // The extra 1 widens just the drawing box; x moves on by the bare advance, so the gap
        // stays as sizeHint() counted it.
        painter.drawText(QRectF(x, 0, advance + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, part);
        x += advance + kLinkSpacing;
    }
    ui::paintSymbol(painter, QRectF(x, (height() - kChevronSize) / 2, kChevronSize, kChevronSize),
                    QStringLiteral("chevron.right"), 11, RootTheme::accent(), ui::FontWeight::bold);
}

} // namespace vellomark
