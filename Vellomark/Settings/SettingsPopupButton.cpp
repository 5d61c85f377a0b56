/*
 * A combo box that shows a list of options and reads and writes the chosen value through a pair of
 * callbacks. update stores both and configure brings the items and the current index in line with
 * them, with signals blocked. A user's choice arrives through the activated signal in
 * selectOption, which calls the setter only when the value differs. The closed control is painted
 * here, with the same paddings that sizeHint uses.
 */
#include "Settings/SettingsPopupButton.h"

#include "Settings/SettingsTheme.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PopupButtonAccessibility.h"
#include "UI/PopupButtonKeyboard.h"
#include "UI/PopupStyles.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/WheelScrollsPage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace vellomark {

namespace {

constexpr qreal kHorizontalPadding = 12;
constexpr qreal kIndicatorWidth = 18;

} // namespace

SettingsPopupButton::SettingsPopupButton(QWidget* parent) : QComboBox(parent)
{
    setFont(ui::systemFont(15, ui::FontWeight::semibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    ui::wheelScrollsPage(this);
    ui::applyDropDownStyle(this);
    ui::namePopupByWhatItSets(this);
    ui::chooseWithSpaceInList(this);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so configure
    // cannot trigger the setter.
    connect(this, &QComboBox::activated, this, &SettingsPopupButton::selectOption);
}

void SettingsPopupButton::update(SettingsMenuSelection selection, QList<SettingsMenuOption> options)
{
    selection_ = std::move(selection);
    options_ = std::move(options);
    configure();
}

void SettingsPopupButton::configure()
{
    const QVariant current = selection_.get ? selection_.get() : QVariant();
    // Stays 0 when no option equals the current value, so the first title is then shown without
    // being written to the setting.
    int selectedIndex = 0;
    for (int i = 0; i < options_.size(); ++i) {
        if (options_[i].value == current) {
            selectedIndex = i;
            break;
        }
    }
    QStringList titles;
    for (const SettingsMenuOption& option : options_) {
        titles << option.title;
    }
    QStringList shown;
    for (int i = 0; i < count(); ++i) {
        shown << itemText(i);
    }
    const QSignalBlocker blocker(this);
    // The items are rebuilt only when the titles differ, as after a language change. If only the
    // values changed, the items stay and their indexes already refer to the new options_.
    if (shown != titles) {
        clear();
        addItems(titles);
        ++rebuilds_;
        updateGeometry();
    }
    if (!options_.isEmpty() && currentIndex() != selectedIndex) {
        setCurrentIndex(selectedIndex);
    }
    // Shown without the change signal: the closed list follows by hand.
    ui::settleClosedPopupList(this);
    // Qualified because the two-argument update of this class hides the one from QWidget.
    QWidget::update();
}

void SettingsPopupButton::selectOption(int index)
{
    if (index < 0 || index >= options_.size()) {
        return;
    }
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(index);
    }
    ui::settleClosedPopupList(this);
    // Copied before the setter runs, since a setter that leads back to update would replace
    // options_.
    const QVariant value = options_[index].value;
    if (selection_.get && selection_.set && selection_.get() != value) {
        selection_.set(value);
    }
}

QSize SettingsPopupButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    }
    // Two paddings of 12, 18 for the indicator and 6 spare: a widest title of 80 gives 128.
    return {static_cast<int>(std::ceil(widest + kHorizontalPadding * 2 + kIndicatorWidth + 6)), 30};
}

void SettingsPopupButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bezel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    ui::paintRoundedCard(painter, bezel, 7, Qt::white, ui::blackAt(0.14));
    painter.setFont(font());
    painter.setPen(SettingsTheme::primaryText());
    // The title ends where the indicator's column begins; a control 150 wide leaves it 108 points.
    const QRectF textFrame(kHorizontalPadding, 0, width() - kHorizontalPadding * 2 - kIndicatorWidth,
                           height());
    painter.drawText(textFrame, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, textFrame.width()));
    // Ends at the right padding: in a control 150 wide it runs from 124 to 138.
    const QRectF indicator(width() - kHorizontalPadding - kIndicatorWidth + 4, 0, kIndicatorWidth - 4,
                           height());
    // At a height of 34 this frame is centred at 14 and the one below at 20, so the chevrons sit 3
    // points either side of the middle.
    ui::paintSymbol(painter, indicator.adjusted(0, 0, 0, -height() / 2.0 + 3).translated(0, 4),
                    QStringLiteral("chevron.up"), 8, SettingsTheme::secondaryText(), ui::FontWeight::bold);
    ui::paintSymbol(painter, indicator.adjusted(0, height() / 2.0 - 3, 0, 0).translated(0, -4),
                    QStringLiteral("chevron.down"), 8, SettingsTheme::secondaryText(), ui::FontWeight::bold);
}

} // namespace vellomark
