#pragma once

#include <functional>

class QBoxLayout;
class QWidget;

namespace vellomark::ui {

// Brings the row views of a short list in `layout` up to date with `count` items, keeping
// every row that already shows its item: a refresh builds only the rows whose data changed,
// so an unchanged row keeps its hover and pressed state and a click in progress on it ends
// normally. `shows(row, index)` tells whether an existing row shows item `index` as it is
// now; `build(index)` makes the row of an item that has none. Rows that show nothing any more
// are hidden and deleted after the current event (one of them may be sending the click being
// handled). The layout must hold the rows only.
void keepRows(QBoxLayout* layout, int count, const std::function<bool(QWidget* row, int index)>& shows,
              const std::function<QWidget*(int index)>& build);

} // namespace vellomark::ui
