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

struct DialogFixture {
    QWidget window;
    ui::LanguageSource language;
    std::optional<bool> answer;
    int answers = 0;

    DialogFixture() { window.resize(640, 420); }

    CalendarAccessDialog* present(CalendarEntityType type)
    {
        return CalendarAccessDialog::present(
            &window, type,
            [this](bool allowed) {
                answer = allowed;
                ++answers;
            },
            language);
    }
};

TEST(CalendarAccessDialogTest, AllowAnswersYesAndEveryOtherWayOutAnswersNoOnce)
{
    DialogFixture f;
    CalendarAccessDialog* dialog = f.present(CalendarEntityType::Event);
    ASSERT_NE(dialog, nullptr);
    dialog->allowButton()->click();
    EXPECT_EQ(f.answer, true);

    ASSERT_TRUE(f.present(CalendarEntityType::Reminder)->sheet()->requestInteractiveDismiss());
    EXPECT_EQ(f.answer, false);

    f.present(CalendarEntityType::Event)->denyButton()->click();
    EXPECT_EQ(f.answer, false);
    EXPECT_EQ(f.answers, 3);

    std::optional<bool> orphan;
    EXPECT_EQ(CalendarAccessDialog::present(nullptr, CalendarEntityType::Event, [&](bool a) { orphan = a; }),
              nullptr);
    EXPECT_EQ(orphan, false);
}

TEST(CalendarAccessDialogTest, RendersBothQuestionsInBothLanguages)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        for (const CalendarEntityType type : {CalendarEntityType::Event, CalendarEntityType::Reminder}) {
            DialogFixture f;
            f.language.setLanguage(language);
            CalendarAccessDialog* dialog = f.present(type);
            const bool chinese = language == AppLanguage::Chinese;
            const bool events = type == CalendarEntityType::Event;
            EXPECT_EQ(dialog->title(), events ? (chinese ? QStringLiteral("允许读取日历事件？")
                                                         : QStringLiteral("Read your calendar events?"))
                                              : (chinese ? QStringLiteral("允许读取待办事项？")
                                                         : QStringLiteral("Read your to-dos?")));
            const QImage image = test::renderWidget(f.window);
            EXPECT_FALSE(image.isNull());
            test::writeRenderIfRequested(
                image, QStringLiteral("calendar-access-") +
                           (events ? QStringLiteral("events") : QStringLiteral("reminders")) +
                           (chinese ? QStringLiteral("-zh") : QStringLiteral("-en")));
        }
    }
}

} // namespace

namespace {

// The access question open over `window` now, if any.
CalendarAccessDialog* openDialog(QWidget& window)
{
    for (CalendarAccessDialog* dialog : window.findChildren<CalendarAccessDialog*>()) {
        if (dialog->sheet() != nullptr && dialog->sheet()->isOpen()) {
            return dialog;
        }
    }
    return nullptr;
}

class LocalCalendarImportTest : public vellomark::test::IsolatedHomeTest {};

TEST_F(LocalCalendarImportTest, AFirstRefreshAsksInTheWindowAndImportsTheDesktopCalendar)
{
    const QTimeZone zone{QByteArrayLiteral("Europe/Berlin")};
    const QString folder = home().dataHome() + QStringLiteral("/evolution/calendar/system");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/calendar.ics"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:plan\r\nSUMMARY:Plan the week\r\n"
               "DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    file.close();

    test::FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(8, 0), QTimeZone::utc()));
    TaskStore tasks({}, nullptr, {}, clock);
    LocalTelemetryClient telemetry;
    ui::LanguageSource language;
    auto defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    int flights = 0;
    LocalCalendarImport calendar({defaults, tasks, telemetry, clock, language,
                                  [&]() -> QCoro::Task<void> {
                                      ++flights;
                                      co_return;
                                  },
                                  zone});
    QWidget window;
    window.resize(640, 420);
    QStringList said;
    calendar.attach(&window, [&](const QString& message) { said.append(message); });

    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        auto refresh =
            calendar.step().refreshCalendarImports(CalendarImportRefreshReason::Manual, true, std::nullopt);
        co_await std::move(refresh);
        done = true;
    };
    auto running = run();
    // Events first: allowed. Then to-dos: the question is closed, which refuses.
    auto isAsking = [&](CalendarEntityType type) {
        return test::waitUntil([&] {
            CalendarAccessDialog* dialog = openDialog(window);
            return dialog != nullptr && dialog->type() == type;
        });
    };
    ASSERT_TRUE(isAsking(CalendarEntityType::Event));
    openDialog(window)->allowButton()->click();
    ASSERT_TRUE(isAsking(CalendarEntityType::Reminder));
    openDialog(window)->sheet()->requestInteractiveDismiss();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    ASSERT_EQ(tasks.tasks().size(), 1);
    EXPECT_EQ(tasks.tasks()[0].title, QStringLiteral("Plan the week"));
    EXPECT_EQ(flights, 1);
    EXPECT_EQ(said,
              (QStringList{QStringLiteral("Imported 1 local calendar tasks."),
                           QStringLiteral("System Settings opened. Allow Vellomark under Reminders.")}));
    EXPECT_EQ(CalendarAccessSettings(defaults).status(CalendarEntityType::Reminder),
              CalendarAuthorizationStatus::Denied);
    // To-dos are still not allowed, so their question is open again for the user to change.
    EXPECT_TRUE(isAsking(CalendarEntityType::Reminder));
}

} // namespace
