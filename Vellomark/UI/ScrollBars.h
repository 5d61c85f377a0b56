#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QScrollBar;

namespace vellomark::ui {

// Gives a scroll area's bars the kit's slim look: no track or arrows, a rounded grey thumb.
// The look is fixed, whatever the desktop theme.
void applyOverlayScrollBarStyle(QAbstractScrollArea* area);
void applyOverlayScrollBarStyle(QScrollBar* bar);

// A page that scrolls is no stop of its own for Tab: the keyboard goes to its controls, and
// the page scrolls to show the focused one.
void makePageScroller(QScrollArea* area);
// Scrolls `area` to show every control inside it that gets the focus, whatever moved the focus
// there (Tab from outside the page, Tab wrapping round the window, a sheet giving it back),
// with the control's focus ring.
void keepFocusInView(QScrollArea* area);

} // namespace vellomark::ui
