#pragma once

#include <QSizeF>
#include <QWidget>

#include <functional>

class QPainter;

namespace vellomark::ui {

// A small view drawn by a function, as large as the function says: the way a painted list
// row's parts (pills, summaries) also stand as views of their own. refresh() asks for the
// size, the tool tip (shown literally) and a new paint; call it whenever an input changed.
class PaintedView : public QWidget {
    Q_OBJECT
public:
    using Measure = std::function<QSizeF()>;
    using Paint = std::function<void(QPainter& painter, const QRectF& frame)>;
    using ToolTip = std::function<QString()>;

    explicit PaintedView(QWidget* parent = nullptr);

    void setMeasure(Measure measure);
    void setPainter(Paint paint);
    void setToolTipText(ToolTip toolTip);
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Measure measure_;
    Paint paint_;
    ToolTip toolTip_;
};

} // namespace vellomark::ui
