#pragma once

class QAbstractScrollArea;

namespace vellomark::ui {

// Gives a scroll area's bars the kit's slim look: no track or arrows, a rounded grey thumb.
// The look is fixed, whatever the desktop theme.
void applyOverlayScrollBarStyle(QAbstractScrollArea* area);

} // namespace vellomark::ui
