#include "FlightReminders/FlightReminderPanelController.h"

#include "FlightReminders/Core/FlightSoundPlayer.h"
#include "FlightReminders/FlightReminderView.h"
#include "Platform/DesktopMotionPreference.h"
#include "Platform/FreedMemory.h"
#include "Platform/OverlayWindowSupport.h"
#include "UI/Accessibility.h"
#include "UI/AgentProviderIconResolver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vellomark {
namespace {

// Nothing of a shaped panel shows while this is its shape (it lies outside the window).
const QRegion kInvisibleShape(-1, -1, 1, 1);

// The panel's window: a see-through or shaped strip that keeps its pointer input to the
// flight view's input region.
class FlightReminderPanel final : public QWidget {
public:
    FlightReminderPanel(const QRect& frame, bool translucent)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
          shaped_(!translucent)
    {
        setObjectName(QStringLiteral("vellomarkFlightPanel"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        setFocusPolicy(Qt::NoFocus);
        if (translucent) {
            setAttribute(Qt::WA_TranslucentBackground);
        } else {
            setAttribute(Qt::WA_NoSystemBackground);
        }
        setMask(kInvisibleShape);
        setGeometry(frame);
        setFixedSize(frame.size());
        // The window is named as its flight is announced.
        ui::AccessibleTraits traits;
        traits.role = QAccessible::Window;
        traits.name = [this] { return view_ ? view_->announcement() : QString(); };
        ui::setAccessibleTraits(this, std::move(traits));
    }

    void host(FlightReminderView* view)
    {
        view_ = view;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        QObject::connect(view, &FlightReminderView::frameAdvanced, this, [this] { reshape(); });
        // The window exists before it is shown, so that it takes no click before its first frame.
        winId();
        setDesktopWindowLevel(windowHandle(), DesktopWindowLevel::Flight);
        applyInputRegion(QRegion());
    }

private:
    void reshape()
    {
        if (!view_) {
            return;
        }
        applyInputRegion(view_->inputRegion());
        // A see-through window is cut to the flight's bounds (its soft shadows and fades
        // included): a compositing manager that casts window shadows leaves a shaped window
        // alone, and would otherwise shadow the whole strip, a dark band across the screen.
        const QRegion painted = shaped_ ? view_->paintedRegion() : QRegion(view_->contentBounds()) & rect();
        setMask(painted.isEmpty() ? kInvisibleShape : painted);
    }

    void applyInputRegion(const QRegion& region)
    {
        if (inputRegion_ && *inputRegion_ == region) {
            return;
        }
        inputRegion_ = region;
        setWindowInputRegion(windowHandle(), region);
    }

    QPointer<FlightReminderView> view_;
    std::optional<QRegion> inputRegion_;
    bool shaped_;
};

} // namespace

FlightReminderPanelController::FlightReminderPanelController(std::optional<PrivacyLogger> logger,
                                                             Clock& clock)
    : FlightReminderPanelController(std::move(logger), clock, Services())
{
}

FlightReminderPanelController::FlightReminderPanelController(std::optional<PrivacyLogger> logger,
                                                             Clock& clock, Services services)
    : logger_(std::move(logger)), clock_(clock), services_(std::move(services)),
      self_(std::make_shared<FlightReminderPanelController*>(this))
{
    if (!services_.soundOutput) {
        services_.soundOutput = SoundOutput::createForApplication();
    }
    if (!services_.prefersReducedMotion) {
        services_.prefersReducedMotion = desktopPrefersReducedMotion;
    }
    if (!services_.compositingAvailable) {
        services_.compositingAvailable = desktopCompositingAvailable;
    }
    if (!services_.icons) {
        services_.icons = &AgentProviderIconResolver::shared();
    }
    sounds_ = std::make_unique<FlightSoundPlayer>(std::move(services_.soundOutput), clock_);
}

FlightReminderPanelController::~FlightReminderPanelController()
{
    *self_ = nullptr;
    closeCurrentPanel();
}

QRect FlightReminderPanelController::panelFrame(std::optional<QRect> visibleArea)
{
    const QRect area = visibleArea.value_or(QRect(0, 0, 1280, 800));
    const int width = std::max(area.width(), 640);
    const int height = static_cast<int>(std::clamp(std::round(0.42 * area.height()), 280.0, 360.0));
    return QRect(area.left(), area.top() + 74, width, height);
}

void FlightReminderPanelController::show(const TodoTask& task, const FlightReminderActions& actions,
                                         bool playSound, FlightReminderBannerStyle bannerStyle)
{
    const QDateTime start = clock_.now();
    closeCurrentPanel();

    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty()) {
        screen = QGuiApplication::screens().first();
    }
    const QRect frame =
        panelFrame(screen ? std::optional<QRect>(screen->availableGeometry()) : std::optional<QRect>());

    const bool translucent = services_.compositingAvailable();
    auto* panel = new FlightReminderPanel(frame, translucent);
    const QPointer<QWidget> ownPanel(panel);
    FlightReminderView::Options options;
    options.logger = logger_;
    options.playSound = playSound;
    options.bannerStyle = bannerStyle;
    options.reduceMotion = services_.prefersReducedMotion();
    options.drawsShadows = translucent;
    options.sounds = sounds_.get();
    options.icons = services_.icons;
    options.onProgress = [](double) {};
    options.onDismiss = [weakSelf = std::weak_ptr(self_), ownPanel] {
        const auto self = weakSelf.lock();
        if (!self || !*self || !ownPanel || (*self)->panel_ != ownPanel) {
            return;
        }
        (*self)->closeCurrentPanel();
    };
    auto* view = new FlightReminderView(task, actions, std::move(options), panel);
    panel->host(view);
    panel_ = panel;
    view_ = view;
    panel->show();

    if (logger_) {
        logger_->info(
            QStringLiteral("flight_panel_ordered_front"),
            {{QStringLiteral("duration_ms"), PrivacyLogValue::numeric(start.msecsTo(clock_.now()))},
             {QStringLiteral("screen_count"), PrivacyLogValue::numeric(QGuiApplication::screens().size())}});
    }
}

void FlightReminderPanelController::closeCurrentPanel()
{
    if (!panel_) {
        return;
    }
    QWidget* panel = panel_;
    panel_ = nullptr;
    view_ = nullptr;
    panel->hide();
    // The flight drew its banner once per step of its wave (a few MB); they are freed with
    // the panel, and the memory goes back to the system rather than waiting for the next one.
    // (Queued: the panel's children are freed after it says it is destroyed.)
    QObject::connect(panel, &QObject::destroyed,
                     [] { QTimer::singleShot(0, [] { FreedMemory::returnToSystem(); }); });
    panel->deleteLater();
}

} // namespace vellomark
