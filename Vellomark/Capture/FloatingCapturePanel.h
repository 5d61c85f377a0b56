#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace vellomark {

// The one window of the floating capture road: frameless, above other windows, on every
// desktop, shown without the main window. It holds one content view at a time (progress,
// error or review), at the size its owner gives it. It can take the keyboard focus, so the
// review's editor can be typed into. Opaque white, cut to the rounded card of the content's
// modal frame, so it looks right without a compositor; its surface has an alpha channel, so a
// compositor that casts window shadows does not shadow the margins cut away around the card.
//
// A screen reader finds it as a dialog named by its content: the title of the content's sheet,
// or the content's own name (the progress message).
//
// The owner replaces the content and closes the panel; `closedByUser` fires when the window
// closes any other way (the window manager's close), which the close guard may refuse first,
// unless the application is quitting.
class FloatingCapturePanel : public QWidget {
    Q_OBJECT
public:
    FloatingCapturePanel();
    ~FloatingCapturePanel() override;

    // Takes ownership of `content`; the previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Recuts the window to the visible modal card (after the content changed its stage).
    void refreshShape();
    // The dialog's name and description for a screen reader, from the content on show.
    QString accessibleTitle() const;
    QString accessibleSummary() const;
    // Tells a screen reader that the content (and so the dialog's name) changed.
    void announceContent();
    // Lays the content out at `size` and draws it once off the screen before the window takes
    // that size, so that the window never shows a content not yet laid out or drawn (a plain
    // white block) when it appears or grows.
    void prepareContent(QSize size);
    // Closes the window for the owner; `closedByUser` does not fire.
    void closeForOwner();
    // Asked before the window closes any other way; returning false keeps it open. Replacing
    // the content drops it.
    void setCloseGuard(std::function<bool()> guard);

signals:
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> content_;
    std::function<bool()> guard_;
    bool closingForOwner_ = false;
};

} // namespace vellomark
