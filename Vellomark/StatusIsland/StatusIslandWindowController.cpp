/*
 * Decides whether the status island is on screen, how large it is and where it sits. configure()
 * links the stores and screens; a store signal goes through updateSoon(), which merges bursts into
 * one updateVisibility(). That pass either dismisses the island or works out metrics, updates the
 * content and lets reposition() place the panel. Hover changes and outside presses go to the
 * expansion object, which comes back through hooks to redraw, read the pointer or hold the press
 * watch.
 */
#include "StatusIsland/StatusIslandWindowController.h"

#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "Platform/DesktopMotionPreference.h"
#include "Platform/GlobalMouseDownMonitor.h"
#include "Platform/OverlayWindowSupport.h"
#include "Platform/PointerPosition.h"
#include "StatusIsland/NotchFusedIslandShape.h"
#include "StatusIsland/StatusIslandFloatingView.h"
#include "StatusIsland/StatusIslandHostingView.h"
#include "StatusIsland/StatusIslandPanel.h"
#include "UI/LanguageSource.h"

namespace vellomark {
namespace {

const QString kOpenTodayList = QStringLiteral("Vellomark.openTodayList");
const QString kCaptureSource = QStringLiteral("status_island");
constexpr int kSnoozeMinutes = 10;

} // namespace

StatusIslandWindowController::StatusIslandWindowController() : StatusIslandWindowController(Dependencies())
{
}

// Fills each dependency left empty with a default, so the other methods use them without a check.
// The clock reference is bound in the initialiser list from dependencies_, which therefore has to
// stay declared before clock_.
StatusIslandWindowController::StatusIslandWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)),
      clock_(dependencies_.clock ? *dependencies_.clock : SystemClock::shared()),
      self_(std::make_shared<StatusIslandWindowController*>(this))
{
    if (!dependencies_.pointerLocation) {
        dependencies_.pointerLocation = [pointer = std::make_shared<PointerPosition>()] {
            return pointer->current();
        };
    }
    if (!dependencies_.screens) {
        ownedScreens_ = std::make_unique<QtStatusIslandScreenSource>();
        dependencies_.screens = ownedScreens_.get();
    }
    if (!dependencies_.mouseDownMonitors) {
        ownedMonitors_ = GlobalMouseDownMonitorSource::createForApplication();
        dependencies_.mouseDownMonitors = ownedMonitors_.get();
    }
    if (!dependencies_.language) {
        dependencies_.language = &ui::LanguageSource::shared();
    }
    if (!dependencies_.compositingAvailable) {
        dependencies_.compositingAvailable = desktopCompositingAvailable;
    }
    if (!dependencies_.prefersReducedMotion) {
        dependencies_.prefersReducedMotion = desktopPrefersReducedMotion;
    }
    StatusIslandExpansion::Hooks hooks;
    hooks.updateVisibility = [this](std::optional<bool> animated) { updateVisibility(animated); };
    hooks.isPanelVisible = [this] { return isShown(); };
    hooks.isPointerInside = [this] { return isMouseInsideIslandHitTestFrame(); };
    hooks.installDismissMonitor = [this] { installDismissMonitor(); };
    hooks.removeDismissMonitor = [this] { removeDismissMonitor(); };
    expansion_ = std::make_unique<StatusIslandExpansion>(clock_, std::move(hooks));
}

StatusIslandWindowController::~StatusIslandWindowController()
{
    *self_ = nullptr;
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    expansion_.reset();
    dismissMonitor_.reset();
    delete panel_;
}

StatusIslandPanel* StatusIslandWindowController::panel() const
{
    return panel_;
}

StatusIslandHostingView* StatusIslandWindowController::hostingView() const
{
    return hostingView_;
}

bool StatusIslandWindowController::sameServices(const StatusIslandServices& services) const
{
    // Compares the three store pointers only. The callbacks have no equality to test, so a call
    // that changes nothing but them counts as the same services, and configure() then keeps the
    // ones it has. Before the first configure() the result is false.
    return services_ && services_->taskStore == services.taskStore &&
           services_->settingsStore == services.settingsStore &&
           services_->agentRunStore == services.agentRunStore;
}

void StatusIslandWindowController::configure(StatusIslandServices services)
{
    if (sameServices(services)) {
        updateVisibility(std::nullopt);
        return;
    }
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    services_ = std::move(services);
    if (services_->taskStore) {
        connections_.push_back(
            connect(services_->taskStore, &TaskStore::tasksChanged, this, [this] { updateSoon(); }));
    }
    if (services_->settingsStore) {
        connections_.push_back(connect(services_->settingsStore, &LocalSettingsStore::settingsChanged, this,
                                       [this] { updateSoon(); }));
    }
    if (services_->agentRunStore) {
        connections_.push_back(
            connect(services_->agentRunStore, &AgentRunStore::runsChanged, this, [this] { updateSoon(); }));
    }
    connections_.push_back(connect(dependencies_.screens, &StatusIslandScreenSource::screensChanged, this,
                                   [this] { reposition(false); }));
    updateSoon();
    updateVisibility(std::nullopt);
}

// Merges refreshes: if tasksChanged fires three times before the timer runs, the first call
// schedules a pass and the other two return at the flag.
void StatusIslandWindowController::updateSoon()
{
    if (updatePending_) {
        return;
    }
    updatePending_ = true;
    // The flag is cleared before the refresh, so a change signalled during it can schedule the
    // next pass. The weak pointer turns a late timer into a no-op once the controller is gone.
    pendingUpdate_ = clock_.schedule(std::chrono::milliseconds(0), [weak = std::weak_ptr(self_)] {
        const auto self = weak.lock();
        if (!self || !*self) {
            return;
        }
        (*self)->updatePending_ = false;
        (*self)->updateVisibility(std::nullopt);
    });
}

std::optional<StatusIslandScreen> StatusIslandWindowController::targetScreen() const
{
    return statusIslandTargetScreen(dependencies_.screens->screens());
}

bool StatusIslandWindowController::isShown() const
{
    return panel_ && hostingView_ && panel_->isVisible();
}

// Brings the island in line with the settings and the expansion state; the expansion object calls
// it too, through its hook. With no value for animated, a visible island may glide and a hidden
// one is placed at once.
void StatusIslandWindowController::updateVisibility(std::optional<bool> animated)
{
    // Without both the task and settings stores, or in another mode, the island goes away. The
    // agent run store may be null.
    if (!services_ || !services_->taskStore || !services_->settingsStore ||
        services_->settingsStore->settings().statusIslandMode != StatusIslandMode::Centered) {
        dismiss();
        return;
    }
    const std::optional<StatusIslandScreen> screen = targetScreen();
    const StatusIslandScreenGeometry geometry =
        screen ? screen->geometry : StatusIslandScreenGeometry::fallback();
    const StatusIslandMetrics metrics(geometry, expansion_->isExpanded(),
                                      expansion_->keepsExpandedPanelFrame());
    const bool wasVisible = isShown();

    if (!panel_) {
        panel_ = new StatusIslandPanel(dependencies_.compositingAvailable(), *dependencies_.language);
    }
    ensureHostingView(metrics);
    hostingView_->setHitTestFrame(metrics.hitTestFrame);
    hostingView_->setHitTestSlop(expansion_->policy().hitTestSlop);
    const QSize panelSize = metrics.panelSize.toSize();
    if (hostingView_->size() != panelSize) {
        hostingView_->setGeometry(QRect(QPoint(0, 0), panelSize));
    }
    hostingView_->rootView()->setState(expansion_->isExpanded(), metrics);
    panel_->setIslandOutline(NotchFusedIslandShape{metrics.cornerRadius}.path(metrics.hitTestFrame));

    // reposition() reads both values, so they are stored first; otherwise an expanding island
    // would be placed with its compact size.
    lastMetrics_ = metrics;
    lastScreenName_ = screen ? std::optional<QString>(screen->name) : std::nullopt;
    reposition(animated.value_or(wasVisible));
    panel_->present();
    expansion_->startHoverMonitoring();
}

// Builds the content at the first show and again after a dismiss(), which clears hostingView_. The
// panel and the task store have to exist already, as both are dereferenced here;
// updateVisibility() sees to that.
void StatusIslandWindowController::ensureHostingView(const StatusIslandMetrics& metrics)
{
    if (hostingView_) {
        return;
    }
    StatusIslandActions actions;
    // The content's callbacks hold the cell weakly and not the controller itself, so one that
    // fires late finds nothing and does nothing.
    const std::weak_ptr<StatusIslandWindowController*> weak = self_;
    auto controller = [weak]() -> StatusIslandWindowController* {
        const auto self = weak.lock();
        return self ? *self : nullptr;
    };
    actions.onOpenToday = [controller] {
        if (auto* self = controller(); self && self->services_) {
            self->expansion_->collapseToCompactIfNeeded();
            if (self->services_->openMainWindow) {
                self->services_->openMainWindow(kOpenTodayList);
            }
        }
    };
    actions.onStartCapture = [controller] {
        if (auto* self = controller(); self && self->services_) {
            self->expansion_->collapseToCompactIfNeeded();
            if (self->services_->requestCapture) {
                self->services_->requestCapture();
            }
        }
    };
    actions.onComplete = [controller](const QUuid& id) {
        if (auto* self = controller(); self && self->services_ && self->services_->taskStore) {
            self->services_->taskStore->complete(id);
        }
    };
    actions.onSnooze = [controller](const QUuid& id) {
        if (auto* self = controller(); self && self->services_ && self->services_->taskStore) {
            self->services_->taskStore->snooze(id, kSnoozeMinutes);
        }
    };

    auto* hosting = new StatusIslandHostingView(panel_);
    hosting->setGeometry(QRect(QPoint(0, 0), metrics.panelSize.toSize()));
    hosting->setHitTestFrame(metrics.hitTestFrame);
    hosting->setRootView(new StatusIslandFloatingView(
        *services_->taskStore, services_->agentRunStore, std::move(actions), *dependencies_.language, clock_,
        metrics, panel_->isTranslucent(), nullptr, dependencies_.prefersReducedMotion));
    hosting->onHoverStateChanged = [controller](bool isInside) {
        if (auto* self = controller()) {
            self->expansion_->handleHoverState(isInside);
        }
    };
    hosting->show();
    hostingView_ = hosting;
}

void StatusIslandWindowController::reposition(bool animated)
{
    if (!panel_) {
        return;
    }
    const QList<StatusIslandScreen> screens = dependencies_.screens->screens();
    std::optional<StatusIslandScreen> screen;
    if (lastScreenName_) {
        for (const StatusIslandScreen& candidate : screens) {
            if (candidate.name == *lastScreenName_) {
                screen = candidate;
            }
        }
    }
    if (!screen) {
        screen = statusIslandTargetScreen(screens);
    }
    const StatusIslandScreenGeometry geometry =
        screen ? screen->geometry : StatusIslandScreenGeometry::fallback();
    const StatusIslandMetrics metrics =
        lastMetrics_.value_or(StatusIslandMetrics(geometry, expansion_->isExpanded(), false));
    // Rounds outwards to whole pixels: a frame from x = 100.4 with width 200.2 ends at 300.6 and
    // becomes 100 to 301, 201 wide.
    const QRect frame = StatusIslandPlacement(geometry, metrics).panelFrame.toAlignedRect();
    const bool moving = move_ && move_->isRunning();
    // Starting over on each refresh would begin the easing again from the present spot and delay
    // the arrival. moveTarget_ means something only while a move runs.
    if (moving && moveTarget_ == frame.topLeft() && panel_->size() == frame.size()) {
        return;
    }
    if (panel_->geometry() == frame) {
        finishedMove_ = std::move(move_);
        return;
    }
    finishedMove_ = std::move(move_);
    const bool onlyMoves = panel_->size() == frame.size();
    // The animation step calls move() alone and cannot resize, so a frame of another size is set
    // in one go.
    if (!animated || !onlyMoves || !panel_->isVisible() || dependencies_.prefersReducedMotion()) {
        panel_->setGeometry(frame);
        return;
    }
    const QPoint from = panel_->pos();
    moveTarget_ = frame.topLeft();
    // Each step interpolates from the starting point: going from x = 100 to 200, an eased fraction
    // of 0.25 puts the panel at 125.
    move_ = std::make_unique<StatusIslandAnimation>(
        clock_, StatusIslandMotion::kPanelMoveSeconds, [this, from, to = frame.topLeft()](double seconds) {
            const double t = StatusIslandMotion::easeInOut(seconds / StatusIslandMotion::kPanelMoveSeconds);
            if (panel_) {
                panel_->move(from + (to - from) * t);
            }
        });
}

void StatusIslandWindowController::dismiss()
{
    expansion_->reset();
    if (panel_) {
        panel_->hide();
    }
    if (hostingView_) {
        hostingView_->hide();
        // deleteLater() lets a handler of the content that is still on the stack finish. The
        // QPointer would stay set until the deletion, so it is cleared by hand;
        // ensureHostingView() would otherwise keep the dying view.
        hostingView_->deleteLater();
        hostingView_ = nullptr;
    }
}

bool StatusIslandWindowController::isMouseInsideIslandHitTestFrame() const
{
    if (!panel_ || !hostingView_) {
        return false;
    }
    // From desktop to content coordinates: pointer (500, 20) with the panel at (400, 0) and the
    // content at (0, 0) gives (100, 20).
    const QPoint local = dependencies_.pointerLocation() - panel_->geometry().topLeft() - hostingView_->pos();
    return hostingView_->isPointInsideHitTestFrame(QPointF(local));
}

void StatusIslandWindowController::installDismissMonitor()
{
    if (dismissMonitor_) {
        return;
    }
    // The collapse runs after the press has been handled, never inside the watch's own callback.
    dismissMonitor_ = dependencies_.mouseDownMonitors->install([this] {
        // A collapse can lead to removeDismissMonitor(), which destroys the watch and with it the
        // callback that would be running. With this as context, Qt drops the queued call if the
        // controller is deleted first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A press on the island itself keeps it open.
                if (!isMouseInsideIslandHitTestFrame()) {
                    expansion_->collapseToCompactIfNeeded();
                }
            },
            Qt::QueuedConnection);
    });
}

void StatusIslandWindowController::removeDismissMonitor()
{
    dismissMonitor_.reset();
}

} // namespace vellomark
