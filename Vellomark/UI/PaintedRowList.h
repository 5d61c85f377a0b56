#pragma once

#include "UI/FocusRing.h"

#include <QAccessible>
#include <QListView>

#include <functional>

namespace vellomark::ui {

// A scrolling column of rows of one height that are painted, not built: a row costs nothing
// until it scrolls into view, so a list of thousands opens as fast as a list of five. The
// owner paints each row (a model with a painting delegate underneath) and hears which row
// was clicked and where; the list keeps no data of its own beyond the number of rows.
// There is no selection or drag: what a row shows is the owner's business.
//
// A row may have parts the user acts on (a check box, row buttons). Then the list is one Tab
// stop that walks the current row's parts before it lets the focus go on; Up/Down, Home/End
// and Page Up/Down change the row and keep the part, Left/Right change the part, and Space,
// Return or Enter act on it (partActivated). The owner may also put the keyboard on a row
// itself (part -1), where Space and Return do nothing; Right or Tab then reach its parts. The
// focused part (or row) shows the focus ring, and a screen reader hears each row (its text and
// description) with its parts.
struct PaintedRowPart {
    int id = 0;
    // Relative to the row.
    QRect rect;
    QAccessible::Role role = QAccessible::Button;
    QString name;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    RingShape ring = RingShape::roundedRect(6);
};

class PaintedRowList : public QListView {
    Q_OBJECT
public:
    // Paints row `index` into `row` (viewport coordinates).
    using RowPainter = std::function<void(QPainter& painter, const QRect& row, int index)>;
    // The row's text for accessibility.
    using RowText = std::function<QString(int index)>;
    // The tool tip at `point` (relative to the row) of row `index`, shown literally; empty for none.
    using RowToolTip = std::function<QString(int index, const QPoint& point)>;
    // The parts of row `index`, `row` being the row's size; in the order the keyboard walks them.
    using RowParts = std::function<QList<PaintedRowPart>(int index, const QSize& row)>;
    // What a screen reader says of a row after its text.
    using RowDescription = std::function<QString(int index)>;

    explicit PaintedRowList(QWidget* parent = nullptr);
    ~PaintedRowList() override;

    void setRowPainter(RowPainter painter);
    void setRowText(RowText text);
    void setRowToolTip(RowToolTip toolTip);
    void setRowParts(RowParts parts);
    void setRowDescription(RowDescription description);
    // The row and the part the keyboard is on (the part's index in the row's parts; -1 for the
    // row itself).
    int currentRow() const { return currentRow_; }
    int currentPart() const { return currentPart_; }
    void setCurrent(int row, int part);
    // The parts of a row, as the owner gives them.
    QList<PaintedRowPart> rowParts(int index) const;
    // A list that fits its content is exactly as tall as its rows, never scrolls itself and
    // leaves wheel events to the scrolling page around it; it still paints only the rows
    // that the page shows.
    void setFitsContent(bool fits);
    bool fitsContent() const { return fitsContent_; }
    // Rows are `height` tall with `spacing` above each one (so also above the first).
    void setRowGeometry(int height, int spacing);
    int rowHeight() const { return rowHeight_; }
    int rowSpacing() const { return spacing_; }

    // Sets the number of rows; every row is painted anew.
    void setRowCount(int count);
    int rowCount() const;
    // Repaints one row, or all rows, when what they show has changed.
    void updateRow(int index);
    void updateAllRows();

    // The painted rectangle of a row (without the spacing), in viewport coordinates.
    QRect rowRect(int index) const;
    // The row under a viewport point, or -1 (outside the rows and in the spacing).
    int rowAt(const QPoint& point) const;
    void scrollToRow(int index);
    // How many rows were painted since the count was last set (for checks of the cost).
    int paintedRowCount() const { return paintedRows_; }
    // The row under the pointer, or -1.
    int hoveredRow() const { return hoveredRow_; }

    QSize sizeHint() const override;

signals:
    // A click released on the row where it was pressed; `point` is relative to the row.
    void rowClicked(int index, const QPoint& point);
    // The pointer moved over row `index` to `point` (relative to the row); -1 when it left
    // the rows.
    void rowHovered(int index, const QPoint& point);
    // The user acted on a part from the keyboard or a screen reader.
    void partActivated(int index, int partId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class CountModel;
    class RowDelegate;
    friend class RowDelegate;

    CountModel* model_ = nullptr;
    RowPainter painter_;
    int rowHeight_ = 44;
    int spacing_ = 0;
    int pressedRow_ = -1;
    int paintedRows_ = 0;
    int hoveredRow_ = -1;
    bool fitsContent_ = false;
    RowToolTip toolTip_;
    RowParts parts_;
    RowDescription description_;
    int currentRow_ = 0;
    int currentPart_ = 0;

    void setHovered(int index, const QPoint& point);
    void registerAccessibleRows();
    void updateFocusPolicy();
    // The next enabled part of the current row from `from` in `step`, or -1.
    int enabledPart(int from, int step) const;
    void moveCurrent(int row, int part);
    void revealCurrent();
    void activateCurrent(int row, int part);
};

} // namespace vellomark::ui
