#pragma once

#include <QStringList>

class QWidget;

namespace vellomark::test {

// The texts of the visible text labels inside `root` that are not drawn whole: elided at
// the width they are given. Labels that show their whole
// text as a tool tip (names and messages from outside) may elide and are left out. Each is
// named by its text; empty when every text shows whole.
QStringList cutTexts(QWidget* root);

} // namespace vellomark::test
