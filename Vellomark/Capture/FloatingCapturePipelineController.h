#pragma once

#include "Capture/CapturePipelineServices.h"
#include "Capture/Core/CaptureFlowText.h"
#include "Capture/Core/OCRReviewSession.h"
#include "Platform/ScreenSnapshotSource.h"
#include "UI/LanguageSource.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

namespace vellomark {

class FloatingCapturePanel;

// Runs one capture from a global entry point (the hot key, the status island, the Today
// toolbar) without the main window: the user frames a region, a floating progress panel is
// shown while its text is read, and the same panel then shows the error with a retry or the
// review flow that turns the text into tasks. One run at a time; a request while a finished
// run's panel is open brings that panel forward. Lives as long as the process. GUI thread.
class FloatingCapturePipelineController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kProgressSize{320, 148};
    static constexpr QSize kErrorSize{460, 300};
    static constexpr QSize kReviewSize{1100, 700};
    static constexpr QSize kPasteTextSize{640, 460};

    FloatingCapturePipelineController(CapturePipelineServices services,
                                      std::shared_ptr<ScreenSnapshotSource> screens,
                                      ui::LanguageSource& language = ui::LanguageSource::shared(),
                                      QObject* parent = nullptr);
    ~FloatingCapturePipelineController() override;

    // `source` names the requester ("hotkey", "status_island", "today_toolbar"; a retry
    // appends "_retry").
    void start(const QString& source);

    bool isRunning() const { return isRunning_; }
    FloatingCapturePanel* panel() const;

    // The panel's place: `size` centred on the whole frame of the display `displayID`, or of
    // the primary screen when there is none or it matches no screen, or of the first screen;
    // on a 1280 by 800 screen at the origin when there are no screens.
    static QRect panelRect(QSize size, std::optional<quint32> displayID,
                           const std::vector<ScreenDescription>& screens);

signals:
    // A run has ended (whatever its outcome); for tests and benchmarks.
    void runFinished();
    // The panel shows new content.
    void panelContentShown();

private:
    QCoro::Task<void> run(QString source);
    void showPanel(QSize size, std::optional<quint32> displayID, QWidget* content);
    void showErrorPanel(const QString& message, CaptureFlowText::FailureKind kind, const QString& source,
                        std::optional<quint32> displayID);
    void showReviewPanel(std::optional<quint32> displayID, const OCRReviewSession& session);
    void showPasteTextPanel(const QString& source, std::optional<quint32> displayID);
    void closePanel();
    void bringPanelForward();

    CapturePipelineServices services_;
    std::shared_ptr<ScreenSnapshotSource> screens_;
    ui::LanguageSource& language_;
    QPointer<FloatingCapturePanel> panel_;
    bool isRunning_ = false;
};

} // namespace vellomark
