#pragma once

#include <QPointer>
#include <QWidget>

namespace vellomark::ui {

// A view laid over the whole of its host (a window or any view inside one), drawn by the host's
// window itself, so it needs no compositor. It follows the host's size, lays its content out
// again when the host or the content's size hint changes, and gives the keyboard focus back to
// where it was when it closes. Sheets and popovers are built on it.
class WindowOverlay : public QWidget {
    Q_OBJECT
public:
    bool isOpen() const { return open_; }
    // Places the overlay's content again.
    virtual void relayout() = 0;

    // The open overlay in front of `host`'s other views (the last opened), or null.
    static WindowOverlay* frontOverlay(QWidget* host);
    // Where the keyboard starts inside `content`: its first field (a view that takes the focus
    // from clicks and Tab alike), else its first Tab stop (a button), else null. A header's
    // close button is not where typing starts.
    static QWidget* firstControlIn(QWidget* content);

protected:
    WindowOverlay(QWidget* host, const QString& name);
    // Covers the host, stacks on top of its other views and shows.
    void open();
    // Hides, gives the focus back when it was inside (to where it was; when that is gone or
    // disabled, to where the overlay it was in gave it back; else to the window's first
    // control) and deletes the overlay after the current event. `byKeyboard`: the keyboard closed it, so the
    // focus ring shows where the focus lands. Returns false when the overlay was already closed.
    bool closeOverlay(bool byKeyboard = false);
    // Moves the focus to firstControlIn(content), else onto the overlay itself so that Escape
    // still reaches it.
    void focusFirstControl(QWidget* content);

    bool event(QEvent* event) override;
    // Tab moves round the overlay's own views only.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the focus goes back to, first choice first.
    QList<QPointer<QWidget>> returnChain_;
    bool open_ = true;
};

} // namespace vellomark::ui
