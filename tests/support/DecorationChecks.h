#pragma once

#include <QStringList>

class QWidget;

namespace vellomark::test {

// The modal buttons shown in `window` whose decorations (fill, outline, shadow) never reach
// the screen: drawing the window with and without a button's decoration underlay gives the
// same pixels where the button is, because a view between them paints over the underlay.
// Each is named by its text (or its object name when it has none); empty when all show.
QStringList modalButtonsWithoutDecorations(QWidget* window);

} // namespace vellomark::test
