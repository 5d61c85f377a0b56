#include "CalendarImport/LocalCalendarImport.h"

#include "CalendarImport/CalendarAccessDialog.h"

namespace vellomark {

LocalCalendarImport::LocalCalendarImport(Dependencies dependencies, QObject* parent)
    : QObject(parent), defaults_(dependencies.defaults), language_(dependencies.language),
      store_(dependencies.defaults, dependencies.timeZone), memory_(dependencies.defaults),
      service_(store_, memory_, dependencies.timeZone, dependencies.clock, this)
{
    CalendarImportStep::Hooks hooks;
    hooks.copy = [this] { return language_.copy(); };
    hooks.showFeedback = [this](const QString& message) {
        if (host_ != nullptr && showFeedback_) {
            showFeedback_(message);
        }
    };
    hooks.scheduleNextFlightReminder = std::move(dependencies.scheduleNextFlightReminder);
    hooks.openPrivacySettings = [this](CalendarPrivacyPane pane) { return openAccessDialog(pane); };
    step_ = std::make_unique<CalendarImportStep>(service_, memory_, dependencies.taskStore,
                                                 dependencies.telemetry, dependencies.clock, std::move(hooks),
                                                 this);
    store_.setAccessPrompt(
        [this](QList<CalendarEntityType> types, std::function<void(ICalCalendarStore::AccessAnswer)> answer) {
            // Never over the guide or another sheet, and never into a window that is not on
            // screen: the question is then put at the next occasion.
            if (host_ == nullptr || !host_->isVisible() ||
                CalendarAccessDialog::windowShowsSheet(host_->window())) {
                answer(ICalCalendarStore::AccessAnswer::NotShown);
                return;
            }
            CalendarAccessDialog::present(host_, std::move(types), std::move(answer), language_);
        });
}

void LocalCalendarImport::attach(QWidget* host, std::function<void(const QString&)> showFeedback)
{
    host_ = host;
    showFeedback_ = std::move(showFeedback);
}

void LocalCalendarImport::attach(QObject* page, std::function<void(const QString&)> showFeedback)
{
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
    const QPointer<LocalCalendarImport> self(this);
    CalendarAccessDialog::present(
        host_, {type},
        [self, type](ICalCalendarStore::AccessAnswer answer) {
            using AccessAnswer = ICalCalendarStore::AccessAnswer;
            if (self == nullptr || (answer != AccessAnswer::Allowed && answer != AccessAnswer::Refused)) {
                return;
            }
            const bool allowed = answer == AccessAnswer::Allowed;
            CalendarAccessSettings(self->defaults_).setAllowed(type, allowed);
            if (allowed) {
                static_cast<void>(self->step_->refreshCalendarImports(CalendarImportRefreshReason::Manual,
                                                                      true, std::nullopt));
            }
        },
        language_);
    return true;
}

} // namespace vellomark
