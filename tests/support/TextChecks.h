#pragma once

#include <QStringList>

class QWidget;

namespace vellomark::test {

// The texts of the visible text labels inside `root` that are not drawn whole, each followed
// by how it is cut: "[elided at <width> of <needed> px]", or "[clipped by <class> <name>]"
// when a view around it (up to `root`) cuts off part of its lines. A scroll area's viewport
// may hide lines above or below it (the user scrolls to them) but not beside it. Labels that
// show their whole text as a tool tip (names and messages from outside) may elide and are
// left out. Empty when every text shows whole.
QStringList cutTexts(QWidget* root);

// The texts of the visible text labels inside `root` that are lower than their lines (a
// Chinese line is taller than a Latin one), each followed by "[clipped at <height> of
// <needed> px high]". Empty when every label is as tall as its lines.
QStringList shortTexts(QWidget* root);

} // namespace vellomark::test
