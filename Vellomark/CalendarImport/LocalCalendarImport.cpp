/*
 * Connects the import step to the window it speaks through. A call to refresh() goes to the step,
 * whose hooks come back here for texts, the feedback banner and the access dialog. The store's own
 * access questions pass through the prompt set in the constructor, which answers NotShown while
 * the guide is pending or no visible, free window is attached. host_ decides whether anything can
 * be shown, so attach() has to come first.
 */
#include "CalendarImport/LocalCalendarImport.h"

#include "CalendarImport/CalendarAccessDialog.h"
#include "Core/DetachedTask.h"

#include <QTimer>

namespace vellomark {

// The initialisers run in the order the header declares the members: store_ and memory_ have to
// stand before service_, which is built from them.
LocalCalendarImport::LocalCalendarImport(Dependencies dependencies, QObject* parent)
    : QObject(parent), defaults_(dependencies.defaults), language_(dependencies.language),
      store_(dependencies.defaults, dependencies.timeZone), memory_(dependencies.defaults),
      service_(store_, memory_, dependencies.timeZone, dependencies.clock, this),
      onboarding_(dependencies.onboarding)
{
    CalendarImportStep::Hooks hooks;
    hooks.copy = [this] { return language_.copy(); };
    // host_ is a QPointer and turns null when the widget is destroyed, so a late message does not
    // reach a callback of a page that is gone. The second test matters because calling an empty
    // std::function throws.
    hooks.showFeedback = [this](const QString& message) {
        if (host_ != nullptr && showFeedback_) {
            showFeedback_(message);
        }
    };
    hooks.scheduleNextFlightReminder = std::move(dependencies.scheduleNextFlightReminder);
    hooks.openPrivacySettings = [this](CalendarPrivacyPane pane) { return openAccessDialog(pane); };
    // The step has both a unique_ptr and a QObject parent. The member is destroyed before the
    // QObject base deletes its children, and a deleted child leaves its parent's list, so it is
    // deleted once.
    step_ = std::make_unique<CalendarImportStep>(service_, memory_, dependencies.taskStore,
                                                 dependencies.telemetry, dependencies.clock, std::move(hooks),
                                                 this);
    store_.setAccessPrompt(
        [this](QList<CalendarEntityType> types, std::function<void(ICalCalendarStore::AccessAnswer)> answer) {
            // Never over the guide (also before it comes up, on the first start) or another
            // sheet, and never into a window that is not on screen: the question is then put
            // once the guide is done, or at the next occasion.
            if (guidePending()) {
                // Set on this path alone: a question turned away below for want of a window does
                // not start a refresh when the guide ends.
                questionHeldForGuide_ = true;
                answer(ICalCalendarStore::AccessAnswer::NotShown);
                return;
            }
            if (host_ == nullptr || !host_->isVisible() ||
                CalendarAccessDialog::windowShowsSheet(host_->window())) {
                answer(ICalCalendarStore::AccessAnswer::NotShown);
                return;
            }
            CalendarAccessDialog::present(host_, std::move(types), std::move(answer), language_);
        });
    if (onboarding_ != nullptr) {
        connect(onboarding_, &LocalSettingsStore::settingsChanged, this, [this](const AppSettings& settings) {
            if (!questionHeldForGuide_ || !settings.onboardingCompleted) {
                return;
            }
            // Cleared before the refresh is queued, so that further settings changes do not queue
            // another.
            questionHeldForGuide_ = false;
            // Once the guide's sheet has gone: it closes right after the setting is stored.
            QTimer::singleShot(0, this, [this] {
                // The held question was already answered NotShown, so a new refresh gives the
                // store its next occasion to ask.
                startDetached(step_->refreshCalendarImports(CalendarImportRefreshReason::Automatic, false,
                                                            std::nullopt),
                              "calendar_refresh_task_failed");
            });
        });
    }
}

bool LocalCalendarImport::guidePending() const
{
    return onboarding_ != nullptr && !onboarding_->settings().onboardingCompleted;
}

void LocalCalendarImport::attach(QWidget* host, std::function<void(const QString&)> showFeedback)
{
    host_ = host;
    showFeedback_ = std::move(showFeedback);
}

void LocalCalendarImport::attach(QObject* page, std::function<void(const QString&)> showFeedback)
{
    // A page that is not a widget casts to null and counts as no host.
    attach(qobject_cast<QWidget*>(page), std::move(showFeedback));
}

QCoro::Task<void> LocalCalendarImport::refresh(CalendarImportRefreshReason reason, bool showUserFeedback,
                                               std::optional<CalendarPrivacyPane> preferredPane)
{
    auto running = step_->refreshCalendarImports(reason, showUserFeedback, preferredPane);
    co_await std::move(running);
}

bool LocalCalendarImport::openAccessDialog(CalendarPrivacyPane pane)
{
    if (host_ == nullptr || host_->window() == nullptr) {
        return false;
    }
    const CalendarEntityType type =
        pane == CalendarPrivacyPane::Calendar ? CalendarEntityType::Event : CalendarEntityType::Reminder;
    // The answer can arrive after this object is gone, so the callback holds a guarded pointer
    // instead of a bare this.
    const QPointer<LocalCalendarImport> self(this);
    CalendarAccessDialog::present(
        host_, {type},
        [self, type](ICalCalendarStore::AccessAnswer answer) {
            using AccessAnswer = ICalCalendarStore::AccessAnswer;
            // Answers other than yes or no leave the stored setting as it was.
            if (self == nullptr || (answer != AccessAnswer::Allowed && answer != AccessAnswer::Refused)) {
                return;
            }
            const bool allowed = answer == AccessAnswer::Allowed;
            CalendarAccessSettings(self->defaults_).setAllowed(type, allowed);
            if (allowed) {
                startDetached(self->step_->refreshCalendarImports(CalendarImportRefreshReason::Manual, true,
                                                                  std::nullopt),
                              "calendar_refresh_task_failed");
            }
        },
        language_);
    // True means that the question was put, not that access was allowed.
    return true;
}

} // namespace vellomark
