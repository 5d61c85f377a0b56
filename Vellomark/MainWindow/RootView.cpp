#include "MainWindow/RootView.h"

#include "Capture/CapturePipelineView.h"
#include "Capture/Core/CaptureHotKeyController.h"
#include "Core/AppTerminationState.h"
#include "Core/Clock.h"
#include "Core/LocalSettingsStore.h"
#include "Core/NotificationHub.h"
#include "MainWindow/DiagnosticsView.h"
#include "MainWindow/HistoryView.h"
#include "MainWindow/RootSidebar.h"
#include "Today/TodayListView.h"
#include "UI/DecorationUnderlay.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/RootTheme.h"
#include "UI/SheetPresenter.h"
#include "UI/TextLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vellomark {

namespace {

// A plain area in one colour; the decorations of the views on it are drawn over that colour.
class FilledArea final : public QWidget {
public:
    FilledArea(const QColor& color, QWidget* parent) : QWidget(parent), color_(color)
    {
        ui::DecorationUnderlay::markAsDecorationSurface(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), color_);
    }

private:
    QColor color_;
};

// The page of a section whose view the application has not handed over: its title.
QWidget* placeholderPage(MainWindowSection section, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(48, 44, 48, 48);
    auto* label =
        new ui::TextLabel(ui::systemFont(30, ui::FontWeight::bold), RootTheme::primaryText(), 1, page);
    label->setText([section](const AppCopy& copy) { return title(section, copy); });
    layout->addWidget(label);
    layout->addStretch(1);
    return page;
}

} // namespace

RootView::RootView(LocalSettingsStore& settingsStore, CaptureHotKeyController& captureHotKey, QWidget* parent)
    : QWidget(parent), settingsStore_(settingsStore), captureHotKey_(captureHotKey)
{
    setMinimumSize(980, 660);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new RootSidebar(ui::LanguageSource::shared(), this);
    row->addWidget(sidebar_);
    auto* divider = new FilledArea(RootTheme::divider(), this);
    divider->setFixedWidth(1);
    row->addWidget(divider);
    detail_ = new FilledArea(RootTheme::appBackground(), this);
    auto* detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(detail_, 1);
    connect(sidebar_, &RootSidebar::selectionRequested, this, &RootView::select);

    NotificationHub& hub = NotificationHub::defaultHub();
    hub.observe(NotificationName::openDiagnostics, this, [this](const QVariant&) {
        select(Section::diagnostics);
        // Diagnostics has no place in the sidebar: the keyboard (and a screen reader) moves
        // into the page it opened rather than stay on the sidebar's item. Behind an open sheet
        // (the guide) only the page changes: the keyboard stays in the sheet.
        if (sheetOpen()) {
            return;
        }
        if (auto* diagnostics = qobject_cast<DiagnosticsView*>(page_.data())) {
            QWidget* copy = diagnostics->copyButton();
            ui::markKeyboardFocusChange(copy);
            copy->setFocus(Qt::OtherFocusReason);
        }
    });
    hub.observe(NotificationName::openTodayList, this, [this](const QVariant&) { select(Section::today); });
    hub.observe(NotificationName::openAgentTasks, this, [this](const QVariant&) {
        const QPointer<QWidget> shown = page_;
        select(Section::today);
        // A Today page built for this request came too late to observe it.
        if (page_ != shown) {
            if (auto* today = qobject_cast<TodayListView*>(page_.data())) {
                today->openAgentTasks();
            }
        }
    });
    hub.observe(NotificationName::createTask, this, [this](const QVariant&) { createTask(); });
    hub.observe(NotificationName::openFriendReminders, this,
                [this](const QVariant&) { select(Section::friendReminders); });
    hub.observe(NotificationName::startCapturePipeline, this, [this](const QVariant&) {
        ++captureTriggerCounter_;
        if (section_ == Section::capture) {
            if (CapturePipelineView* page = capturePage()) {
                page->setTriggerCounter(captureTriggerCounter_);
            }
            return;
        }
        // A new capture page starts a run for the counter it is built with.
        select(Section::capture);
    });
    // Flight reminders are switched off by the environment, which observes the mute command.
    hub.observe(NotificationName::showOnboardingGuide, this, [this](const QVariant&) {
        if (!onboardingPresentation_.has_value()) {
            presentOnboardingGuide();
        }
    });
    hub.observe(NotificationName::applicationTerminationRequested, this, [this](const QVariant&) {
        onboardingPresentation_.reset();
        if (guideSheet_ != nullptr) {
            guideSheet_->dismiss();
        }
    });
    // The page is built when the services that make it come, or when the view is first shown
    // without them: a page built now would be thrown away at once.
    sidebar_->setSelection(section_);
    // The window's sheets (the guide here, the editors on the window) hide the pages behind
    // them from a screen reader.
    ui::SheetPresenter::prepareHost(this);
}

RootView::~RootView() = default;

void RootView::setServices(RootViewServices services)
{
    services_ = std::move(services);
    showPage();
}

void RootView::setCapturePipelineServices(CapturePipelineServices services)
{
    captureServices_ = std::move(services);
    if (section_ == Section::capture) {
        showPage();
    }
}

CapturePipelineView* RootView::capturePage() const
{
    return section_ == Section::capture ? qobject_cast<CapturePipelineView*>(page_.data()) : nullptr;
}

ui::SheetPresenter* RootView::onboardingSheet() const
{
    return guideSheet_;
}

void RootView::showEvent(QShowEvent* event)
{
    if (page_ == nullptr) {
        showPage();
    }
    QWidget::showEvent(event);
    captureHotKey_.registerConfiguredHotKeyIfNeeded();
    // The guide's sheet comes over the page once the page is on the screen, as a sheet that
    // slides in would: the window's first frame does not wait for it.
    if (firstFrameDrawn_) {
        reconcileAutomaticOnboardingPresentation();
    }
}

bool RootView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !firstFrameDrawn_) {
        firstFrameDrawn_ = true;
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) {
                reconcileAutomaticOnboardingPresentation();
            }
        });
    }
    return handled;
}

void RootView::select(Section section)
{
    if (section == section_ && page_ != nullptr) {
        return;
    }
    section_ = section;
    showPage();
}

void RootView::createTask()
{
    // A sheet, wherever it is open in the window, is the one thing the user works with.
    if (sheetOpen()) {
        return;
    }
    select(Section::today);
    if (auto* today = qobject_cast<TodayListView*>(page_.data())) {
        today->openCreateEditor();
    }
}

bool RootView::pageSheetOpen() const
{
    const QList<ui::WindowOverlay*> overlays = window()->findChildren<ui::WindowOverlay*>();
    return std::any_of(overlays.cbegin(), overlays.cend(), [this](const ui::WindowOverlay* overlay) {
        return overlay->isOpen() && overlay != guideSheet_;
    });
}

bool RootView::sheetOpen() const
{
    const QList<ui::WindowOverlay*> overlays = window()->findChildren<ui::WindowOverlay*>();
    return std::any_of(overlays.cbegin(), overlays.cend(),
                       [](const ui::WindowOverlay* overlay) { return overlay->isOpen(); });
}

void RootView::showPage()
{
    sidebar_->setSelection(section_);
    if (page_ != nullptr) {
        // The old page may be the sender of what brought us here (a capture page posting
        // the Today notification): it goes once control has left it. Its pending work holds
        // it weakly and stops when it is gone.
        page_->hide();
        detail_->layout()->removeWidget(page_);
        page_->deleteLater();
    }
    page_ = makePage();
    detail_->layout()->addWidget(page_);
    page_->show();
}

QWidget* RootView::makePage()
{
    Clock& clock = services_.clock != nullptr ? *services_.clock : SystemClock::shared();
    ui::LanguageSource& language = ui::LanguageSource::shared();
    switch (section_) {
    case Section::today:
        if (services_.pages.today) {
            return services_.pages.today(detail_);
        }
        break;
    case Section::capture:
        if (captureServices_) {
            return new CapturePipelineView(*captureServices_, captureTriggerCounter_, language, detail_);
        }
        break;
    case Section::history:
        if (services_.taskStore != nullptr) {
            return new HistoryView(*services_.taskStore, clock, language, detail_);
        }
        break;
    case Section::settings:
        if (services_.pages.settings) {
            return services_.pages.settings(settingsInitialSection_, detail_);
        }
        break;
    case Section::friendReminders:
        if (services_.pages.friendReminders) {
            return services_.pages.friendReminders(detail_);
        }
        break;
    case Section::diagnostics:
        if (services_.taskStore != nullptr) {
            return new DiagnosticsView(*services_.taskStore, settingsStore_, services_.diagnosticsReporter,
                                       services_.logger, language, services_.copyText, detail_);
        }
        break;
    }
    return placeholderPage(section_, detail_);
}

void RootView::reconcileAutomaticOnboardingPresentation()
{
    if (onboardingPresentation_.has_value() || AppTerminationState::isTerminating()) {
        return;
    }
    if (!settingsStore_.settings().onboardingCompleted) {
        presentOnboardingGuide();
    }
}

void RootView::presentOnboardingGuide()
{
    onboardingPresentation_ = AgentOnboardingPresentation::firstLaunch;
    OnboardingGuideServices guideServices = services_.onboarding;
    if (guideServices.settingsStore == nullptr) {
        guideServices.settingsStore = &settingsStore_;
    }
    auto* guide = new OnboardingGuideView(
        std::move(guideServices), [this] { finishOnboarding(); },
        [this] { openSettingsFromGuide(SettingsPane::General); },
        [this] { openSettingsFromGuide(SettingsPane::Agents); }, ui::LanguageSource::shared());
    guide_ = guide;
    ui::SheetPresenter* sheet = ui::SheetPresenter::present(this, guide);
    sheet->setInteractiveDismissDisabled(true);
    guideSheet_ = sheet;
    connect(sheet, &ui::SheetPresenter::dismissed, this, [this, sheet] {
        if (guideSheet_ == sheet) {
            guideSheet_ = nullptr;
            guide_ = nullptr;
            onboardingPresentation_.reset();
        }
        reconcileAutomaticOnboardingPresentation();
    });
}

void RootView::finishOnboarding()
{
    // Stores the setting (every observer sees it) and writes "onboarding.completed".
    settingsStore_.updateOnboardingCompleted(true);
    onboardingPresentation_.reset();
    if (guideSheet_ != nullptr) {
        guideSheet_->dismiss();
    }
}

void RootView::openSettingsFromGuide(SettingsPane pane)
{
    finishOnboarding();
    settingsInitialSection_ = pane;
    // A new settings page even while the settings are shown: it starts on the pane asked for.
    section_ = Section::settings;
    showPage();
}

} // namespace vellomark
