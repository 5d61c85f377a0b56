#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QScreen;

namespace vellomark::ui {

// A window of its own over the desktop for a view that is not part of the main window: a
// frameless tool window that stays on top and does not take the keyboard focus when it
// appears (a click into it does, so its text fields can be typed into). Its corners are cut
// to a rounded shape, so it looks right without a compositor.
//
// Closing: the owner closes it with closePanel(). The user's own ways out (Escape, the
// window manager's close) first ask the close guard, which may refuse (and, say, ask the
// user instead). After closing, `closed` fires and the panel and its content are deleted.
class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`; the panel is as large as the content's size hint.
    explicit FloatingPanel(QWidget* content, qreal cornerRadius = 0);
    ~FloatingPanel() override;

    QWidget* content() const { return content_; }
    qreal cornerRadius() const { return cornerRadius_; }

    // Asked before the user closes the panel; returning false keeps it open.
    void setCloseGuard(std::function<bool()> guard);
    // Shows the panel in the middle of the screen's available area (the primary screen when
    // none is given).
    void showCentered(QScreen* screen = nullptr);
    // The user's request to close (Escape, the window manager). Returns whether it closed.
    bool requestClose();
    // Closes the panel for the owner, without asking.
    void closePanel();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> content_;
    qreal cornerRadius_ = 0;
    std::function<bool()> guard_;
    bool closingForOwner_ = false;
    bool closed_ = false;
};

} // namespace vellomark::ui
