#include "CalendarImport/CalendarAccessDialog.h"
#include "UI/SheetPresenter.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>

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

    QPointer<CalendarAccessDialog> escaped = f.present(CalendarEntityType::Reminder);
    ASSERT_TRUE(escaped->sheet()->requestInteractiveDismiss());
    ASSERT_TRUE(test::waitUntil([&] { return escaped.isNull(); }));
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
