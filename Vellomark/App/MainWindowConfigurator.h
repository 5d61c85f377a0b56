#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class QWidget;

namespace vellomark {

// The size and place of the main window on its screen, worked out once per window.
struct MainWindowFrameRepair {
    QSizeF minimumSize;
    QSizeF targetSize;
    // The frame to apply; nothing when the current frame is kept.
    std::optional<QRectF> newFrame;

    bool operator==(const MainWindowFrameRepair&) const = default;

    // `frame` is the window's current frame, `visibleFrame` its screen's area without
    // panels. The window gets the default size 1180 x 904, shrunk to the visible frame
    // less 48 points (never below 760 x 560), and a minimum of at most 980 x 660. The
    // frame is kept when its size is within a point of the target and it lies at least
    // 12 points inside the visible frame; otherwise the target size is centred.
    static MainWindowFrameRepair compute(const QRectF& frame, const QRectF& visibleFrame);
};

// Hides the main window instead of closing it, unless the application is quitting.
// Installed as an event filter on the window.
class MainWindowCloseHider final : public QObject {
    Q_OBJECT

public:
    explicit MainWindowCloseHider(std::function<bool()> isApplicationTerminating = defaultTerminationCheck(),
                                  QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    static std::function<bool()> defaultTerminationCheck();

private:
    std::function<bool()> isApplicationTerminating_;
};

// Gives a window the main window's identity and look, installs its close hider and
// fits it to its screen the first time it sees that window. Call configureWindow()
// before the window is first shown and whenever it is shown again; prepareWindow() gives
// a window being built all of that but the fitting, which measures the whole content.
class MainWindowConfigurator final : public QObject {
    Q_OBJECT

public:
    explicit MainWindowConfigurator(QObject* parent = nullptr);

    void configureWindow(QWidget* window);
    void prepareWindow(QWidget* window);

    QWidget* configuredWindow() const { return configuredWindow_; }
    MainWindowCloseHider* closeHider() const { return closeHider_; }
    bool didRepairWindowFrame() const { return didRepairWindowFrame_; }

private:
    void repairWindowFrameIfNeeded(QWidget* window);

    QPointer<QWidget> configuredWindow_;
    QPointer<MainWindowCloseHider> closeHider_;
    bool didRepairWindowFrame_ = false;
};

} // namespace vellomark
