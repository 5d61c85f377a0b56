/*
 * Tests the calendar permission question by itself and as part of a whole import. The first group
 * presents the dialog over a plain window and records which answer its callback receives. The
 * second group runs refreshes as coroutines against a calendar file in an isolated home and
 * answers the dialog while the refresh is waiting for it. An allowed question ends in stored
 * access for both kinds and in a task; a dismissed one leaves access undecided. One import object
 * lives through each of these tests, so successive refreshes count as the same run.
 */
#include "CalendarImport/CalendarAccessDialog.h"
#include "CalendarImport/LocalCalendarImport.h"
#include "UI/SheetPresenter.h"
#include "support/FakeClock.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

using AccessAnswer = CalendarAccessDialog::AccessAnswer;
const auto kEvent = CalendarEntityType::Event;
const auto kTodo = CalendarEntityType::Reminder;

struct DialogFixture {
    QWidget window;
    ui::LanguageSource language;
    // Holds only the latest answer and is empty until the first one; `answers` counts the calls,
    // so a repeated or lost answer shows up even when the value stays the same.
    std::optional<AccessAnswer> answer;
    int answers = 0;

    DialogFixture() { window.resize(640, 420); }

    CalendarAccessDialog* present(QList<CalendarEntityType> types)
    {
        return CalendarAccessDialog::present(
            &window, types,
            [this](AccessAnswer given) {
                answer = given;
                ++answers;
            },
            language);
    }
};

TEST(CalendarAccessDialogTest, OnlyTheButtonsAnswerAndEveryOtherWayOutLeavesTheQuestionOpenForLater)
{
    DialogFixture f;
    CalendarAccessDialog* dialog = f.present({kEvent});
    ASSERT_NE(dialog, nullptr);
    dialog->allowButton()->click();
    EXPECT_EQ(f.answer, AccessAnswer::Allowed);

    f.present({kTodo})->denyButton()->click();
    EXPECT_EQ(f.answer, AccessAnswer::Refused);

    ASSERT_TRUE(f.present({kTodo})->sheet()->requestInteractiveDismiss());
    EXPECT_EQ(f.answer, AccessAnswer::Dismissed) << "Escape is no refusal";
    // Deleting the dialog directly skips its buttons and its sheet's dismissal, yet the callback
    // must still run, so whoever waits for an answer is not left waiting.
    delete f.present({kEvent, kTodo});
    EXPECT_EQ(f.answer, AccessAnswer::Dismissed) << "the window going away is no refusal";
    // The answer was already Dismissed before the deletion, so this count is what proves the
    // deletion reported too: one call each for allow, deny, Escape and delete.
    EXPECT_EQ(f.answers, 4);

    std::optional<AccessAnswer> orphan;
    // With no window to sit on, the result is null and the callback has run before present
    // returns, as `orphan` is read straight away. NotShown keeps this case apart from a question
    // the user closed.
    EXPECT_EQ(CalendarAccessDialog::present(nullptr, {kEvent}, [&](AccessAnswer a) { orphan = a; }), nullptr);
    EXPECT_EQ(orphan, AccessAnswer::NotShown);
}

TEST(CalendarAccessDialogTest, RendersTheQuestionsInBothLanguages)
{
    const struct {
        QList<CalendarEntityType> types;
        const char* name;
        QString english;
        QString chinese;
    } questions[] = {
        {{kEvent},
         "events",
         QStringLiteral("Read your calendar events?"),
         QStringLiteral(u"允许读取日历事件？")},
        {{kTodo}, "todos", QStringLiteral("Read your to-dos?"), QStringLiteral(u"允许读取待办事项？")},
        {{kEvent, kTodo},
         "both",
         QStringLiteral("Read your calendar events and to-dos?"),
         QStringLiteral(u"允许读取日历事件和待办事项？")},
    };
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        for (const auto& question : questions) {
            // A new window for each of the six pictures, so no dialog from an earlier question
            // appears in a later one.
            DialogFixture f;
            f.language.setLanguage(language);
            CalendarAccessDialog* dialog = f.present(question.types);
            const bool chinese = language == AppLanguage::Chinese;
            EXPECT_EQ(dialog->title(), chinese ? question.chinese : question.english);
            const QImage image = test::renderWidget(f.window);
            EXPECT_FALSE(image.isNull());
            // The file name joins the question and the language, for example
            // "calendar-access-both-zh", so the pictures do not overwrite one another.
            test::writeRenderIfRequested(image,
                                         QStringLiteral("calendar-access-") + QLatin1String(question.name) +
                                             (chinese ? QStringLiteral("-zh") : QStringLiteral("-en")));
        }
    }
}

} // namespace

namespace {

// The access question open over `window` now, if any.
CalendarAccessDialog* openDialog(QWidget& window)
{
    // A dialog can still be among the window's children after its sheet has closed, so only one
    // with an open sheet counts as a question being asked.
    for (CalendarAccessDialog* dialog : window.findChildren<CalendarAccessDialog*>()) {
        if (dialog->sheet() != nullptr && dialog->sheet()->isOpen()) {
            return dialog;
        }
    }
    return nullptr;
}

class LocalCalendarImportTest : public vellomark::test::IsolatedHomeTest {
protected:
    // Writes one event from 09:00 to 10:00 UTC on the day the fake clock shows, one hour after its
    // 08:00. The file is closed when `file` goes out of scope, so the text is on disk before a
    // refresh reads it. A failed ASSERT leaves only this helper, not the test that called it.
    void placeCalendar()
    {
        const QString folder = home().dataHome() + QStringLiteral("/evolution/calendar/system");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/calendar.ics"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:plan\r\nSUMMARY:Plan the week\r\n"
                   "DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    }

    // Runs one refresh to its end, while `during` answers whatever is asked meanwhile.
    void refresh(CalendarImportRefreshReason reason, const std::function<void()>& during = {})
    {
        bool done = false;
        // The lambda is kept in a named variable because the coroutine reaches its captures
        // through the lambda object, which must therefore live until the coroutine ends.
        auto run = [&]() -> QCoro::Task<void> {
            auto refreshing = calendar.step().refreshCalendarImports(reason, true, std::nullopt);
            co_await std::move(refreshing);
            done = true;
        };
        // A QCoro task starts running when it is called and comes back here at its first
        // suspension. `during` can then find the open dialog and answer it, and the wait below
        // lets the event loop carry the refresh to its end.
        auto running = run();
        if (during) {
            during();
        }
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }

    int questionsAsked() const { return static_cast<int>(asked.size()); }

    const QTimeZone zone{QByteArrayLiteral("Europe/Berlin")};
    test::FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(8, 0), QTimeZone::utc())};
    TaskStore tasks{{}, nullptr, {}, clock};
    LocalTelemetryClient telemetry;
    ui::LanguageSource language;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    // Declared after the objects it is given, so they are built before it and destroyed after it.
    // The callback passed in is a coroutine that finishes at once.
    LocalCalendarImport calendar{
        {defaults, tasks, telemetry, clock, language, []() -> QCoro::Task<void> { co_return; }, zone}};
    QWidget window;
    QStringList said;
    QList<QList<CalendarEntityType>> asked;
};

TEST_F(LocalCalendarImportTest, OneQuestionForBothKindsImportsTheDesktopCalendar)
{
    placeCalendar();
    window.resize(640, 420);
    window.show();
    calendar.attach(&window, [&](const QString& message) { said.append(message); });
    refresh(CalendarImportRefreshReason::Automatic, [&] {
        ASSERT_TRUE(test::waitUntil([&] { return openDialog(window) != nullptr; }));
        // Both kinds have to be in this one dialog, as the single click on Allow is expected to
        // grant access to each of them.
        EXPECT_EQ(openDialog(window)->types(), (QList<CalendarEntityType>{kEvent, kTodo}));
        openDialog(window)->allowButton()->click();
    });
    ASSERT_EQ(tasks.tasks().size(), 1);
    EXPECT_EQ(tasks.tasks()[0].title, QStringLiteral("Plan the week"));
    for (const CalendarEntityType type : {kEvent, kTodo}) {
        EXPECT_EQ(CalendarAccessSettings(defaults).status(type), CalendarAuthorizationStatus::FullAccess);
    }
    EXPECT_EQ(openDialog(window), nullptr) << "no second question";
}

TEST_F(LocalCalendarImportTest, NoQuestionOverASheetWithoutACalendarOrTwicePerRun)
{
    window.resize(640, 420);
    window.show();
    calendar.attach(&window, [&](const QString& message) { said.append(message); });
    // Builds the settings anew at each call, so it reports what is stored at that moment, and is
    // true only while neither kind has been decided.
    const auto undecided = [&] {
        return CalendarAccessSettings(defaults).status(kEvent) ==
                   CalendarAuthorizationStatus::NotDetermined &&
               CalendarAccessSettings(defaults).status(kTodo) == CalendarAuthorizationStatus::NotDetermined;
    };
    // Nothing to read: nothing is asked.
    refresh(CalendarImportRefreshReason::Automatic);
    EXPECT_EQ(openDialog(window), nullptr);

    // A sheet (the guide) is open: the question waits for the next occasion.
    placeCalendar();
    auto* guide = new QWidget;
    guide->resize(300, 200);
    ui::SheetPresenter* sheet = ui::SheetPresenter::present(&window, guide);
    refresh(CalendarImportRefreshReason::Automatic);
    // The refresh has already ended with the guide still open, so a covered window makes it skip
    // the question rather than wait for the sheet to go.
    EXPECT_EQ(openDialog(window), nullptr);
    EXPECT_TRUE(undecided());
    sheet->dismiss();
    // Dismissing a sheet may take a while. Without this wait the next refresh could still find the
    // window covered and would not ask.
    ASSERT_TRUE(test::waitUntil([&] { return !CalendarAccessDialog::windowShowsSheet(&window); }));

    // Closed without an answer: still undecided, and not asked again in this run.
    refresh(CalendarImportRefreshReason::Automatic, [&] {
        ASSERT_TRUE(test::waitUntil([&] { return openDialog(window) != nullptr; }));
        openDialog(window)->sheet()->requestInteractiveDismiss();
    });
    EXPECT_TRUE(undecided());
    refresh(CalendarImportRefreshReason::Automatic);
    // The calendar file is there, the window is free and access is undecided, so only the earlier
    // question in this run can hold this one back. The refresh skipped because of the guide did
    // not count as asking, or the dialog above would not have appeared.
    EXPECT_EQ(openDialog(window), nullptr);
    EXPECT_TRUE(tasks.tasks().isEmpty());
}

} // namespace
