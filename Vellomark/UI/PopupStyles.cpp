/*
 * Restyles the toolkit's menus, menu bars, combo box lists and calendars with style sheets filled
 * in from the theme's colours. The private builders return finished style text, and the apply
 * functions set it on the widget, along with fonts, delegates or icons where a style sheet is not
 * enough. Colours are read when the text is built, so a widget keeps the ones it was given until
 * it is styled again. A null widget is ignored.
 */
#include "UI/PopupStyles.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/ScrollBars.h"
#include "UI/Symbols.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>

namespace vellomark::ui {

namespace {

// Writes a colour in style sheet form with its alpha as an integer from 0 to 255, so QColor(0, 0,
// 0, 26) becomes "rgba(0, 0, 0, 26)". QColor::name() would drop the alpha by default.
QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString menuStyleSheet()
{
    // The disabled rule has to follow the selected one: both are equally specific and the later
    // wins, so a disabled item under the pointer keeps its faded text and gets no accent
    // background. The arguments fill %1 to %5 in order.
    return QStringLiteral("QMenu { background: white; border: 1px solid %1; padding: 5px; }"
                          "QMenu::item { color: %2; background: transparent; padding: 5px 20px 5px 12px;"
                          " border-radius: 5px; }"
                          "QMenu::item:selected { background: %3; color: white; }"
                          "QMenu::item:disabled { color: %4; background: transparent; }"
                          "QMenu::separator { height: 1px; background: %5; margin: 4px 6px; }")
        .arg(rgba(VellomarkModalTheme::controlStroke()), rgba(VellomarkTheme::primaryText()),
             rgba(VellomarkTheme::accent()), rgba(withOpacity(VellomarkTheme::secondaryText(), 0.5)),
             rgba(blackAt(0.08)));
}

QString menuBarStyleSheet()
{
    // One argument fills every place that carries its number, so %2 colours both the bar and its
    // items.
    return QStringLiteral("QMenuBar { background: %1; color: %2; }"
                          "QMenuBar::item { color: %2; background: transparent; padding: 4px 10px;"
                          " border-radius: 5px; }"
                          "QMenuBar::item:selected, QMenuBar::item:pressed { background: %3; color: white; }")
        .arg(rgba(VellomarkTheme::appBackground()), rgba(VellomarkTheme::primaryText()),
             rgba(VellomarkTheme::accent()));
}

QString listStyleSheet()
{
    // Hovered and selected rows share one rule, so the row under the pointer looks the same as the
    // chosen one.
    return QStringLiteral("QAbstractItemView { background: white; color: %1; border: 1px solid %2;"
                          " padding: 4px; outline: 0; selection-background-color: %3;"
                          " selection-color: white; }"
                          "QAbstractItemView::item { min-height: 24px; padding: 0 8px; border-radius: 5px; }"
                          "QAbstractItemView::item:selected, QAbstractItemView::item:hover {"
                          " background: %3; color: white; }")
        .arg(rgba(VellomarkTheme::primaryText()), rgba(VellomarkModalTheme::controlStroke()),
             rgba(VellomarkTheme::accent()));
}

QString calendarStyleSheet()
{
    // The selectors rely on the widget classes and the object name Qt uses inside its calendar.
    // The menu style is added because the month button drops down a QMenu that inherits the
    // calendar's sheet; it is joined after arg() has run, with its own markers already filled, so
    // the two numberings do not mix.
    return QStringLiteral(
               "QWidget#qt_calendar_navigationbar { background: white;"
               " border-bottom: 1px solid %1; }"
               "QToolButton { color: %2; background: transparent; border: none; border-radius: 6px;"
               " padding: 4px 6px; font-weight: 600; }"
               "QToolButton:hover { background: %3; }"
               "QToolButton::menu-indicator { image: none; width: 0; }"
               "QSpinBox { color: %2; background: white; border: 1px solid %1; border-radius: 5px;"
               " selection-background-color: %4; selection-color: white; }"
               "QAbstractItemView { background: white; color: %2; outline: 0;"
               " selection-background-color: %4; selection-color: white; }"
               "QAbstractItemView:disabled { color: %5; }")
               .arg(rgba(VellomarkModalTheme::controlStroke()), rgba(VellomarkTheme::primaryText()),
                    rgba(withOpacity(VellomarkTheme::accent(), 0.08)), rgba(VellomarkTheme::accent()),
                    rgba(withOpacity(VellomarkTheme::secondaryText(), 0.4))) +
           menuStyleSheet();
}

} // namespace

void applyMenuStyle(QMenu* menu)
{
    if (menu == nullptr) {
        return;
    }
    menu->setFont(systemFont(13, FontWeight::medium));
    menu->setStyleSheet(menuStyleSheet());
}

void applyMenuBarStyle(QMenuBar* bar)
{
    if (bar == nullptr) {
        return;
    }
    bar->setStyleSheet(menuBarStyleSheet());
}

// The font is set at once and only the style sheet waits. The connection runs a single time, so
// later openings do not set the sheet again, and with the menu as its context it goes away with
// the menu, which keeps the captured pointer valid.
void applyMenuStyleWhenFirstShown(QMenu* menu)
{
    if (menu == nullptr) {
        return;
    }
    menu->setFont(systemFont(13, FontWeight::medium));
    // Set before the menu measures its items for the first time.
    QObject::connect(
        menu, &QMenu::aboutToShow, menu, [menu] { menu->setStyleSheet(menuStyleSheet()); },
        Qt::SingleShotConnection);
}

// The delegate is a child of the box and is freed with it. Font, style and scroll bars are set on
// the view the box has now, so a custom view must be installed with setView() before this call.
void applyDropDownStyle(QComboBox* box)
{
    if (box == nullptr) {
        return;
    }
    // Items drawn by the item view (not as toolkit menu items), so the list's style reaches them.
    box->setItemDelegate(new QStyledItemDelegate(box));
    QAbstractItemView* list = box->view();
    list->setFont(systemFont(13, FontWeight::medium));
    list->setStyleSheet(listStyleSheet());
    applyOverlayScrollBarStyle(list);
}

void applyCalendarStyle(QCalendarWidget* calendar)
{
    if (calendar == nullptr) {
        return;
    }
    calendar->setFont(systemFont(13, FontWeight::medium));
    calendar->setGridVisible(false);
    // Removes the column of week numbers that Qt shows by default.
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setStyleSheet(calendarStyleSheet());
    // Weekends as weekdays; the day names quieter than the days.
    QTextCharFormat day;
    day.setForeground(VellomarkTheme::primaryText());
    // These two are enough, since Qt by default gives only Saturday and Sunday a colour of their
    // own.
    for (const Qt::DayOfWeek weekday : {Qt::Saturday, Qt::Sunday}) {
        calendar->setWeekdayTextFormat(weekday, day);
    }
    QTextCharFormat header;
    header.setForeground(VellomarkTheme::secondaryText());
    header.setBackground(Qt::white);
    calendar->setHeaderTextFormat(header);
    // The month arrows: the kit's chevron, turned for "previous".
    const QImage next = symbolImage(QStringLiteral("chevron.right"), 12, VellomarkTheme::primaryText(),
                                    FontWeight::semibold, 2.0);
    // Both arrows come from one image, flipped left to right for the previous month, so they match
    // in size and weight. The names are those Qt gives the buttons inside its calendar.
    const std::pair<const char*, QImage> arrows[] = {{"qt_calendar_prevmonth", next.mirrored(true, false)},
                                                     {"qt_calendar_nextmonth", next}};
    for (const auto& [button, image] : arrows) {
        // A button that is not found under its name is passed over and the rest of the styling
        // still applies; the same goes for the table of days below.
        if (auto* arrow = calendar->findChild<QToolButton*>(QString::fromLatin1(button))) {
            arrow->setIcon(QIcon(QPixmap::fromImage(image)));
        }
    }
    if (auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        applyOverlayScrollBarStyle(days);
    }
}

} // namespace vellomark::ui
