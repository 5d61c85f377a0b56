#pragma once

class QCalendarWidget;
class QComboBox;
class QMenu;
class QMenuBar;

namespace vellomark::ui {

// The kit's look for the toolkit's own pop-ups, so they match the application around them
// whatever the desktop theme: a white panel with a faint outline, items in the primary text
// colour at 13 points, the hovered item in the accent with a white label, and the kit's slim
// scroll bars. Pop-ups are square-cornered: they are drawn without a compositor too.

// A window's menu bar on the window's background: the item the keyboard (after Alt) or the
// pointer is on, or whose menu is open, in the accent with a white label, so that the keyboard's
// place shows as clearly as a focus ring.
void applyMenuBarStyle(QMenuBar* bar);
// A drop-down menu (a button's menu, a menu of the menu bar).
void applyMenuStyle(QMenu* menu);
// The same, set up when the menu first opens: for the menus made at start-up (the menu bar's,
// the tray item's), which most sessions never open. They are placed by the menu bar or the
// tray, which measure them only when they open.
void applyMenuStyleWhenFirstShown(QMenu* menu);
// The list a combo box drops down; the box itself keeps its own look.
void applyDropDownStyle(QComboBox* box);
// A month calendar, as a date field's pop-up shows it: the navigation bar in the kit's
// colours, weekdays and weekends alike, the chosen day in the accent.
void applyCalendarStyle(QCalendarWidget* calendar);

} // namespace vellomark::ui
