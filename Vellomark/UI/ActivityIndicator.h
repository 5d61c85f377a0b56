#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QTimer;

namespace vellomark::ui {

// The small indeterminate progress indicator: twelve short spokes around a centre, the
// brightest one going round once a second. It turns only while shown.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(QWidget* parent = nullptr, int size = 16);

    // The spokes' colour; grey by default.
    void setTint(const QColor& tint);

    // Draws the indicator centred in `frame` at `phase` (0 to 1, one turn).
    static void paint(QPainter& painter, const QRectF& frame, qreal phase, const QColor& tint);
    // The phase of an indicator at the current monotonic time.
    static qreal currentPhase();

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_ = nullptr;
    QColor tint_;
};

} // namespace vellomark::ui
