#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace vellomark {

// How the separate settings window opens and closes: it opens on the screen of the window the
// user was in, sized and placed inside that screen's free area; Escape (when nothing inside
// the window takes it) and Ctrl+W close it, and closing gives the activation and the focus
// back to the window it was opened from.
class SettingsWindowPresenter final : public QObject {
    Q_OBJECT
public:
    // Space kept between the window and the screen's free area, more at the top for the title
    // bar a window manager adds.
    static constexpr int kScreenMargin = 16;
    static constexpr int kTitleBarAllowance = 32;

    // Takes over the keys and the closing of `window` (not its ownership).
    explicit SettingsWindowPresenter(QWidget* window, QObject* parent = nullptr);

    // Shows the window (placing it first when it is hidden or does not fit its screen), raises
    // and activates it. `returnTo` gets the activation back when the window closes; by default
    // the window active now.
    void open(QWidget* returnTo = nullptr);

    // The window's frame on a screen whose free area is `available`: `preferred` shrunk to fit
    // inside the margins, centred there. Pure, for the tests.
    static QRect fittedGeometry(const QRect& available, const QSize& preferred);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QScreen* screen);
    void giveFocusBack();

    QPointer<QWidget> window_;
    QPointer<QWidget> returnTo_;
    QSize preferredSize_;
    QSize minimumSize_;
};

} // namespace vellomark
