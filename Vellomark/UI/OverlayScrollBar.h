#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

namespace vellomark::ui {

// A scroll area's vertical bar laid over the right edge of its viewport instead of beside it:
// the content keeps its width whether or not there is something to scroll, so a page that
// grows past the window is laid out once, not again at a narrower width when the bar comes.
// The area's own bar stays hidden and keeps the position (the wheel and the keyboard still
// move it); this one mirrors it and moves it when dragged. The content leaves room for the
// bar on its right (the kit's bar is 10 pixels wide).
class OverlayScrollBar final : public QScrollBar {
    Q_OBJECT

public:
    static OverlayScrollBar* install(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayScrollBar(QAbstractScrollArea* area);
    void follow();
    void place();

    QAbstractScrollArea* area_;
    QScrollBar* source_;
};

} // namespace vellomark::ui
