#pragma once

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <map>

namespace vellomark::ui {

// A scrolling column of row views of one height for lists whose rows hold real buttons: only
// the rows in view (and one beyond each edge) exist; a row is built by the owner's factory
// when it scrolls in and dropped when it scrolls out, so a long list costs what is on screen.
// Dropped rows are deleted on the next turn of the event loop (one of them may be sending
// the click being handled).
class LazyRowList : public QScrollArea {
    Q_OBJECT
public:
    // Builds the view of row `index`; the list takes it and sets its geometry.
    using RowFactory = std::function<QWidget*(int index)>;

    explicit LazyRowList(QWidget* parent = nullptr);

    void setRowFactory(RowFactory factory);
    void setRowHeight(int height);
    int rowHeight() const { return rowHeight_; }
    // Sets the number of rows and builds the rows in view anew.
    void reload(int count);
    // Sets the number of rows and keeps each built row for which `shows(row, index)` says it
    // still shows its item; only the others are built anew (so an unchanged row keeps its
    // hover and pressed state, and a click in progress on it ends normally).
    void reload(int count, const std::function<bool(QWidget* row, int index)>& shows);
    int rowCount() const { return count_; }
    // The rows that exist now, and the view of one of them (null when it is not built).
    int builtRowCount() const { return static_cast<int>(rows_.size()); }
    QWidget* rowView(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Tab and Backtab go from a row's last control to the next row's first (and back), building
    // and scrolling to that row when it is not built yet.
    bool focusNextPrevChild(bool next) override;

private:
    void fill();
    void drop(int index);
    // Puts the built rows' controls into the window's Tab order in row order, where the list
    // stands (rows are built long after the views around the list).
    void chainRows();
    int builtRowHolding(const QWidget* widget) const;

    RowFactory factory_;
    QWidget* canvas_ = nullptr;
    std::map<int, QPointer<QWidget>> rows_;
    int rowHeight_ = 44;
    int count_ = 0;
};

} // namespace vellomark::ui
