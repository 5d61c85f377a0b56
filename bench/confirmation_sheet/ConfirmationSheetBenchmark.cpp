// Opening the confirmation sheet: from making the view to the first paint of the window with
// the sheet over it, offscreen, for 5 and for 500 candidates. The list paints only the rows in
// view, so the two should cost about the same.
//
//     ConfirmationSheetBenchmark [--benchmark_repetitions=N ...]
#include "Confirmation/CandidateReviewListPane.h"
#include "Confirmation/TaskConfirmationHosts.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/Clock.h"
#include "UI/LanguageSource.h"
#include "UI/PaintedRowList.h"
#include "UI/VellomarkUi.h"

#include <QApplication>
#include <QPointer>

#include <benchmark/benchmark.h>

namespace {

using namespace vellomark;

TaskConfirmationSession sessionOf(int count)
{
    TaskConfirmationSession session;
    session.id = QUuid::createUuid();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        TaskCandidate candidate;
        candidate.title = QStringLiteral("Follow up on item %1 from the weekly review").arg(i + 1);
        candidate.description = QStringLiteral("Notes for item %1").arg(i + 1);
        candidate.priority =
            kAllTodoTaskPriorities[static_cast<std::size_t>(i) % kAllTodoTaskPriorities.size()];
        if (i % 2 == 0) {
            candidate.dueAt = now.addSecs(3600LL * 13 * i);
        }
        candidate.sourceQuote = QStringLiteral("Quoted line %1").arg(i + 1);
        candidate.confidence = (i % 100) / 100.0;
        candidate.needsReview = candidate.confidence < 0.65;
        candidate.tags = {QStringLiteral("review"), QStringLiteral("week")};
        session.extractionResult.tasks.append(candidate);
    }
    return session;
}

// Opens the sheet over `window` and runs the event loop until the window has been painted.
int openAndPaint(QWidget& window, const TaskConfirmationSession& session, ui::LanguageSource& language)
{
    auto* view = new TaskConfirmationView(session, {}, SystemClock::shared(), language);
    presentTaskConfirmationSheet(&window, view, {0.18, 0, 16});
    QApplication::processEvents();
    // Whatever is still pending is painted now.
    window.repaint();
    return view->listPane()->list()->paintedRowCount();
}

void closeSheets(QWidget& window)
{
    for (ui::SheetPresenter* sheet : ui::SheetPresenter::sheetsOn(&window)) {
        sheet->dismiss();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void BM_OpenConfirmationSheet(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const TaskConfirmationSession session = sessionOf(count);
    ui::LanguageSource language;
    QWidget window;
    window.resize(1280, 820);
    window.show();
    QApplication::processEvents();
    // Warm the font, symbol and formatter caches once, outside the measurement.
    openAndPaint(window, session, language);
    closeSheets(window);

    int painted = 0;
    for (auto _ : state) {
        painted = openAndPaint(window, session, language);
        state.PauseTiming();
        closeSheets(window);
        state.ResumeTiming();
    }
    if (painted == 0) {
        state.SkipWithError("the candidate list was not painted");
    }
    state.counters["rows_painted"] = painted;
}
BENCHMARK(BM_OpenConfirmationSheet)->Arg(5)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
