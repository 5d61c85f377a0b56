/*
 * Builds the confirmation sheet and its inputs for tests and records what the sheet reports to its
 * host. Candidates go into a session through sessionWith, and SheetFixture hands that session to a
 * shown view together with callbacks that write into its HostRecord. Tests then act on the view
 * and read the record, while localAt gives due dates relative to the same fake clock.
 */
#pragma once

#include "Confirmation/Core/TaskConfirmationSession.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/TaskCandidate.h"
#include "UI/LanguageSource.h"
#include "support/FakeClock.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>

#include <memory>

namespace vellomark::test {

inline TaskCandidate candidate(const QString& title, TodoTaskPriority priority = TodoTaskPriority::Medium,
                               std::optional<QDateTime> dueAt = std::nullopt, double confidence = 0.9,
                               std::optional<QString> quote = std::nullopt, bool needsReview = false)
{
    TaskCandidate c;
    c.title = title;
    c.priority = priority;
    c.dueAt = dueAt;
    c.confidence = confidence;
    c.sourceQuote = quote;
    c.needsReview = needsReview;
    return c;
}

inline TaskConfirmationSession sessionWith(const QList<TaskCandidate>& candidates)
{
    TaskConfirmationSession session;
    session.id = QUuid::createUuid();
    session.extractionResult.tasks = candidates;
    session.extractionResult.summary = QStringLiteral("summary");
    session.sourceText = QStringLiteral("the reviewed text");
    return session;
}

// A local time on the fake clock's day (or a later one), as an instant.
inline QDateTime localAt(const FakeClock& clock, int daysLater, int hour, int minute = 0)
{
    // The date is taken after converting to local time. At UTC+8 a clock reading 20:00 UTC is
    // already on the next local day, so counting from the UTC date would land a day early.
    const QDate day = clock.now().toLocalTime().date().addDays(daysLater);
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime).toUTC();
}

// Everything a host hears from the sheet.
struct HostRecord {
    QList<QList<TaskCandidate>> confirmed;
    int cancelled = 0;
    QStringList feedback;
    int dismissed = 0;

    TaskConfirmationCallbacks callbacks()
    {
        // The lambdas hold this record's address, so it must stay in place and outlive whatever
        // holds the callbacks.
        return {[this](const QList<TaskCandidate>& c) { confirmed.append(c); }, [this] { ++cancelled; },
                [this](const QString& code) { feedback.append(code); }};
    }
};

// A sheet on a fake clock with its own language source, shown offscreen.
struct SheetFixture {
    explicit SheetFixture(const QList<TaskCandidate>& candidates, AppLanguage language = AppLanguage::English)
    {
        languageSource.setLanguage(language);
        view = std::make_unique<TaskConfirmationView>(sessionWith(candidates), host.callbacks(), clock,
                                                      languageSource);
        view->setDismissAction([this] { ++host.dismissed; });
        view->resize(view->sizeHint());
        view->show();
        QApplication::processEvents();
    }

    // The view is declared last and so destroyed first, while the record its callbacks write to
    // still exists.
    FakeClock clock;
    ui::LanguageSource languageSource;
    HostRecord host;
    std::unique_ptr<TaskConfirmationView> view;
};

} // namespace vellomark::test
