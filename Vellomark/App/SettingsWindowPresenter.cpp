/*
 * Presents one settings window: open remembers where the user came from, picks a screen, places
 * the window if needed and brings it forward. The event filter then watches for Escape and for the
 * window being hidden, and hiding it hands the activation back to the remembered window. Both
 * windows are held through QPointer, so either may be destroyed meanwhile and simply reads as
 * null.
 */
#include "App/SettingsWindowPresenter.h"

#include "App/MainWindowLookup.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

namespace vellomark {

SettingsWindowPresenter::SettingsWindowPresenter(QWidget* window, QObject* parent)
    : QObject(parent), window_(window)
{
    // Without a window the presenter does nothing: no filter is installed and open returns at
    // once.
    if (window_ == nullptr) {
        return;
    }
    // These sizes are read once, so the window must have its intended size and minimum before the
    // presenter is made.
    preferredSize_ = window_->size();
    minimumSize_ = window_->minimumSize();
    window_->installEventFilter(this);
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window_);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, window_, &QWidget::close);
}

// On a free area of 1920x1080 at (0, 0) the room is 1888x1016 at (16, 48), so a preferred 900x700
// is placed at (510, 206). On 800x600 the same window shrinks to 768x536 at (16, 48).
QRect SettingsWindowPresenter::fittedGeometry(const QRect& available, const QSize& preferred)
{
    const QRect room =
        available.adjusted(kScreenMargin, kScreenMargin + kTitleBarAllowance, -kScreenMargin, -kScreenMargin);
    // The lower bound of 1 keeps the size valid when the margins leave no room at all.
    const QSize size(std::max(1, std::min(preferred.width(), room.width())),
                     std::max(1, std::min(preferred.height(), room.height())));
    const int x = room.x() + std::max(0, (room.width() - size.width()) / 2);
    const int y = room.y() + std::max(0, (room.height() - size.height()) / 2);
    return {QPoint(x, y), size};
}

void SettingsWindowPresenter::open(QWidget* returnTo)
{
    if (window_ == nullptr) {
        return;
    }
    QWidget* from = returnTo != nullptr ? returnTo : QApplication::activeWindow();
    // A pop-up or panel (the tray's menu) is no window to come back to.
    if (from != nullptr && from->window() != window_ && !MainWindowLookup::isPanel(from->window())) {
        // Left as it was when the active window is the settings window itself, so opening it a
        // second time does not lose the way back.
        returnTo_ = from->window();
    }
    QScreen* screen = nullptr;
    if (returnTo_ != nullptr) {
        screen = returnTo_->screen();
    }
    if (screen == nullptr) {
        screen = QGuiApplication::screenAt(QCursor::pos());
    }
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // A visible window that lies wholly inside the chosen screen's free area stays where the user
    // put it. One on another screen, or partly outside, is placed anew at its preferred size.
    if (screen != nullptr &&
        (!window_->isVisible() || !screen->availableGeometry().contains(window_->frameGeometry()))) {
        place(screen);
    }
    MainWindowLookup::bringForward(window_);
}

void SettingsWindowPresenter::place(QScreen* screen)
{
    const QRect frame = fittedGeometry(screen->availableGeometry(), preferredSize_);
    // A small screen lowers the least size the panes are laid out for, never below the frame.
    window_->setMinimumSize(minimumSize_.boundedTo(frame.size()));
    window_->setGeometry(frame);
}

bool SettingsWindowPresenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        if (event->type() == QEvent::KeyPress) {
            // Escape reaches the window itself only when nothing inside took it (an open
            // sheet, a recorder listening, a list's pop-up close themselves first).
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                window_->close();
                return true;
            }
        } else if (event->type() == QEvent::Hide) {
            // Closing hides the window, so the shortcut, Escape and the title bar all arrive here.
            // The event is not consumed.
            giveFocusBack();
        }
    }
    return QObject::eventFilter(watched, event);
}

void SettingsWindowPresenter::giveFocusBack()
{
    QWidget* back = returnTo_;
    // Cleared before the other window is activated, so a further hide without a new open changes
    // nothing.
    returnTo_ = nullptr;
    if (back == nullptr || !back->isVisible()) {
        return;
    }
    back->raise();
    back->activateWindow();
}

} // namespace vellomark
