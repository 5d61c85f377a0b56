#include "App/VellomarkMainWindow.h"

#include "App/MainWindowConfigurator.h"
#include "App/MainWindowLookup.h"
#include "App/VellomarkCommands.h"
#include "Core/CoreDataLocalStore.h"
#include "Core/LocalSettingsStore.h"
#include "MainWindow/RootView.h"
#include "MainWindow/SavingProblemNotice.h"
#include "Platform/UserDefaults.h"
#include "UI/LanguageSource.h"
#include "UI/PopupStyles.h"
#include "UI/SheetPresenter.h"

#include <QEvent>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vellomark {

VellomarkMainWindow::VellomarkMainWindow(LocalSettingsStore& settingsStore,
                                         CaptureHotKeyController& captureHotKey,
                                         const CoreDataLocalStore& localStore,
                                         const UserDefaults& settingsFile, std::function<void()> openSettings,
                                         QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(MainWindowLookup::kTitle);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    savingProblemNotice_ = new SavingProblemNotice(ui::LanguageSource::shared(), content);
    savingProblemNotice_->setFile(localStore.problemFilePath());
    savingProblemNotice_->setProblem(localStore.savingProblem());
    savingProblemNotice_->setSettingsProblem(settingsStore.fileProblem(), settingsFile.filePath());
    connect(&localStore, &CoreDataLocalStore::savingProblemChanged, savingProblemNotice_,
            &SavingProblemNotice::setProblem);
    connect(&settingsStore, &LocalSettingsStore::fileProblemChanged, savingProblemNotice_,
            [notice = savingProblemNotice_, file = settingsFile.filePath()](
                const SettingsFileProblem& problem) { notice->setSettingsProblem(problem, file); });
    layout->addWidget(savingProblemNotice_);
    rootView_ = new RootView(settingsStore, captureHotKey, content);
    layout->addWidget(rootView_, 1);
    setCentralWidget(content);
    rootView_->installEventFilter(this);
    commands_ = new VellomarkCommands(menuBar(), std::move(openSettings), ui::LanguageSource::shared(), this);
    // A sheet of the page goes with its page: the commands that show a page leave both alone.
    commands_->setPageHeld([this] { return rootView_->pageSheetOpen(); });
    ui::applyMenuBarStyle(menuBar());
    resize(1180, 904);
    configurator_ = new MainWindowConfigurator(this);
    // Fitted to its screen when first shown, with the page the services bring measured.
    configurator_->prepareWindow(this);
    // The editors open as sheets on the window: a screen reader then hears only the sheet.
    ui::SheetPresenter::prepareHost(this);
}

VellomarkMainWindow::~VellomarkMainWindow() = default;

void VellomarkMainWindow::showEvent(QShowEvent* event)
{
    configurator_->configureWindow(this);
    // The notice at the top comes first in the Tab order, but the window's first focus is where
    // it is without the notice: the first control of the root view, as Qt would choose it.
    if (focusWidget() == nullptr) {
        for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
            if (rootView_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 &&
                w->focusProxy() == nullptr && w->isEnabled() && w->isVisibleTo(this)) {
                w->setFocus(Qt::ActiveWindowFocusReason);
                break;
            }
        }
    }
    QMainWindow::showEvent(event);
}

bool VellomarkMainWindow::event(QEvent* event)
{
    // What the content needs changes with the language (a Chinese menu bar is a few pixels
    // taller than an English one): the window's minimum follows, so the content is never laid
    // out below its own minimum.
    if (event->type() == QEvent::LayoutRequest) {
        const QSize needed = minimumSize().expandedTo(minimumSizeHint());
        if (needed != minimumSize()) {
            setMinimumSize(needed);
        }
    }
    return QMainWindow::event(event);
}

void VellomarkMainWindow::afterFirstFrame(std::function<void()> work, std::chrono::milliseconds undrawnWait)
{
    // Whichever comes first runs it; the other finds it done.
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    auto runOnce = [pending] {
        if (*pending) {
            std::exchange(*pending, nullptr)();
        }
    };
    if (painted_) {
        QTimer::singleShot(0, this, runOnce);
        return;
    }
    connect(
        this, &VellomarkMainWindow::firstPainted, this,
        [this, runOnce] { QTimer::singleShot(0, this, runOnce); }, Qt::SingleShotConnection);
    QTimer::singleShot(undrawnWait, this, runOnce);
}

bool VellomarkMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!painted_ && watched == rootView_ && event->type() == QEvent::Paint) {
        painted_ = true;
        // Report after the paint event has been handled.
        QTimer::singleShot(0, this, &VellomarkMainWindow::firstPainted);
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vellomark
