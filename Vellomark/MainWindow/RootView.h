#pragma once

#include "Capture/CapturePipelineServices.h"
#include "Core/PrivacyLogger.h"
#include "MainWindow/Core/DiagnosticsReporter.h"
#include "MainWindow/Core/MainWindowSection.h"
#include "MainWindow/Core/OnboardingStep.h"
#include "MainWindow/OnboardingGuideView.h"
#include "Settings/SettingsView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace vellomark {

class CaptureHotKeyController;
class CapturePipelineView;
class Clock;
class LocalSettingsStore;
class RootSidebar;
class TaskStore;

namespace ui {
class SheetPresenter;
}

// The pages the application builds for the root view. Each is called for a new page every
// time its section is selected; a section without one shows its title as a placeholder.
struct RootPageFactories {
    std::function<QWidget*(QWidget* parent)> today;
    std::function<QWidget*(SettingsPane initialSection, QWidget* parent)> settings;
    std::function<QWidget*(QWidget* parent)> friendReminders;
};

// What the root view's own pages (history, diagnostics) and the onboarding guide work with.
struct RootViewServices {
    TaskStore* taskStore = nullptr;
    Clock* clock = nullptr;
    DiagnosticsReporter diagnosticsReporter;
    PrivacyLogger logger;
    // The clipboard of the diagnostics page; the general clipboard when empty.
    std::function<bool(const QString&)> copyText;
    OnboardingGuideServices onboarding;
    RootPageFactories pages;
};

// The main window's content: the sidebar beside the page of the selected section. A page
// exists only while its section is selected, so selecting a section again builds its page
// anew. It follows the navigation notifications, registers the saved capture hot key each
// time it is shown, and presents the first-launch guide as a sheet until onboarding is
// completed (and again when the settings ask for it). While a sheet is open, a screen reader
// hears only the sheet.
class RootView final : public QWidget {
    Q_OBJECT

public:
    using Section = MainWindowSection;

    RootView(LocalSettingsStore& settingsStore, CaptureHotKeyController& captureHotKey,
             QWidget* parent = nullptr);
    ~RootView() override;

    // Given once by the application before the view is shown.
    void setServices(RootViewServices services);
    // What the capture page works with; without it the capture section shows its title only.
    void setCapturePipelineServices(CapturePipelineServices services);

    Section section() const { return section_; }
    int captureTriggerCounter() const { return captureTriggerCounter_; }
    SettingsPane settingsInitialSection() const { return settingsInitialSection_; }
    std::optional<AgentOnboardingPresentation> onboardingPresentation() const
    {
        return onboardingPresentation_;
    }

    // The page shown now, and the capture page while it is the one shown.
    QWidget* currentPage() const { return page_; }
    CapturePipelineView* capturePage() const;
    RootSidebar* sidebar() const { return sidebar_; }
    OnboardingGuideView* onboardingGuide() const { return guide_; }
    ui::SheetPresenter* onboardingSheet() const;

    // The sidebar's choice.
    void select(Section section);
    // Shows the Today page with its editor for a new task, unless a sheet is open.
    void createTask();

    // Whether a sheet of the page shown (its editor, a question, a list) is open in the window.
    // Such a sheet goes with its page; the guide is the root view's own, and the page behind it
    // may change while it stays.
    bool pageSheetOpen() const;
    // Whether any sheet, the guide included, is open in the window: the keyboard is in it.
    bool sheetOpen() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showPage();
    QWidget* makePage();
    void reconcileAutomaticOnboardingPresentation();
    void presentOnboardingGuide();
    void finishOnboarding();
    void openSettingsFromGuide(SettingsPane pane);

    LocalSettingsStore& settingsStore_;
    CaptureHotKeyController& captureHotKey_;
    RootViewServices services_;
    std::optional<CapturePipelineServices> captureServices_;

    Section section_ = Section::today;
    SettingsPane settingsInitialSection_ = SettingsPane::General;
    int captureTriggerCounter_ = 0;
    std::optional<AgentOnboardingPresentation> onboardingPresentation_;
    // The page's first frame is drawn; the first-run guide waits for it.
    bool firstFrameDrawn_ = false;

    RootSidebar* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    QPointer<QWidget> page_;
    QPointer<OnboardingGuideView> guide_;
    QPointer<ui::SheetPresenter> guideSheet_;
};

} // namespace vellomark
