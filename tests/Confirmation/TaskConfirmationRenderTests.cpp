/*
 * Renders the confirmation sheet in its typical states, once per language, and writes the pictures
 * out when that is requested. A test fills a SheetFixture with candidates, brings the sheet into a
 * state through its TaskConfirmationState or through simulated input, and ends in the shared
 * render helper. The fixture class fixes the default locale around each test so that dates look
 * the same on every machine. Checks are few: the image must exist, and the discard question is
 * also examined for texts and button decorations.
 */
#include "Confirmation/CandidateDetailInspector.h"
#include "Confirmation/CandidateReviewListPane.h"
#include "Confirmation/ConfirmationDueSelector.h"
#include "Confirmation/TaskConfirmationHosts.h"
#include "ConfirmationFixtures.h"
#include "UI/PaintedRowList.h"
#include "UI/VellomarkConfirmationDialog.h"
#include "support/DecorationChecks.h"
#include "support/RenderOutput.h"
#include "support/TextChecks.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vellomark;
using namespace vellomark::test;

namespace {

// Due times are given as days after the clock's date, then hour and minute, so they move with the
// clock. The set mixes the priorities, has one candidate without a due date that needs review, and
// ends with a repeat of the second title, which in English differs in letter case and a trailing
// space so that merging has something to join.
QList<TaskCandidate> sampleCandidates(const FakeClock& clock, AppLanguage language)
{
    const bool zh = language == AppLanguage::Chinese;
    return {
        candidate(zh ? QStringLiteral(u"周五前把第三季度预算发给财务")
                     : QStringLiteral("Send Q3 budget to finance"),
                  TodoTaskPriority::High, localAt(clock, 0, 17), 0.92,
                  zh ? QStringLiteral(u"请在周五前把第三季度预算发给财务部。")
                     : QStringLiteral("Please send the Q3 budget to finance before Friday, thanks!")),
        candidate(zh ? QStringLiteral(u"预订周四的会议室")
                     : QStringLiteral("Book the meeting room for Thursday"),
                  TodoTaskPriority::Medium, localAt(clock, 1, 10), 0.789),
        candidate(zh ? QStringLiteral(u"给 Bob 打电话确认合同")
                     : QStringLiteral("Call Bob about the contract"),
                  TodoTaskPriority::Low, std::nullopt, 0.55, std::nullopt, true),
        candidate(zh ? QStringLiteral(u"审阅设计文档 v2 🚀") : QStringLiteral("Review the design doc v2 🚀"),
                  TodoTaskPriority::Medium, localAt(clock, 6, 15, 30), 1.0),
        candidate(zh ? QStringLiteral(u"预订周四的会议室")
                     : QStringLiteral("book the MEETING room for thursday "),
                  TodoTaskPriority::Low, localAt(clock, 0, 9), 0.7),
    };
}

// Keeps the pictures of the two languages from overwriting each other.
QString suffix(AppLanguage language)
{
    return language == AppLanguage::Chinese ? QStringLiteral("-zh") : QStringLiteral("-en");
}

class ConfirmationRenderTest : public ::testing::TestWithParam<AppLanguage> {
protected:
    void SetUp() override
    {
        // QLocale() copies the current default, which TearDown puts back, since the default is
        // shared by the whole process.
        saved_ = QLocale();
        // Dates follow the locale; fix it so the pictures do not depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    // Builds names such as confirmation-one-en. The ASSERT leaves this helper only; the calling
    // test would carry on after a null image.
    void render(SheetFixture& f, const QString& state)
    {
        const QImage image = renderWidget(*f.view);
        ASSERT_FALSE(image.isNull());
        writeRenderIfRequested(image, QStringLiteral("confirmation-") + state + suffix(GetParam()));
    }

private:
    QLocale saved_;
};

} // namespace

TEST_P(ConfirmationRenderTest, OneCandidate)
{
    FakeClock clock;
    SheetFixture f({sampleCandidates(clock, GetParam()).front()}, GetParam());
    render(f, QStringLiteral("one"));
}

TEST_P(ConfirmationRenderTest, SeveralCandidatesWithTheFirstFocused)
{
    FakeClock clock;
    SheetFixture f(sampleCandidates(clock, GetParam()), GetParam());
    render(f, QStringLiteral("several"));
}

TEST_P(ConfirmationRenderTest, ManyCandidatesScrolled)
{
    QList<TaskCandidate> many;
    for (int i = 0; i < 500; ++i) {
        // Spreads the values by index: priorities repeat every 3 rows, confidence climbs from 0 to
        // 0.99 every 100, and each fourth row needs review, 125 of the 500.
        many.append(candidate(QStringLiteral("Candidate task number %1").arg(i + 1),
                              kAllTodoTaskPriorities[static_cast<std::size_t>(i % 3)], std::nullopt,
                              (i % 100) / 100.0, std::nullopt, i % 4 == 0));
    }
    SheetFixture f(many, GetParam());
    // Moves 7680 pixels down. A scroll bar limits the value to its range, so a much shorter list
    // would simply stop at its end.
    f.view->listPane()->list()->verticalScrollBar()->setValue(64 * 120);
    render(f, QStringLiteral("many"));
}

TEST_P(ConfirmationRenderTest, FocusedDraftWithExcludedRows)
{
    FakeClock clock;
    SheetFixture f(sampleCandidates(clock, GetParam()), GetParam());
    TaskConfirmationState& state = f.view->state();
    state.toggleIncluded(state.drafts()[2].id);
    // Toggling a draft also moves the focus to it, so the first draft has to be focused again
    // afterwards.
    state.setSelectedDraftID(state.drafts()[0].id);
    // Edits a copy and hands it back through updateDraft, which finds the draft by its identifier.
    EditableTaskCandidate edited = state.drafts()[0];
    edited.detail = QStringLiteral("Attach the spreadsheet from the shared folder.");
    state.updateDraft(edited);
    render(f, QStringLiteral("focused"));
}

TEST_P(ConfirmationRenderTest, MergedDrafts)
{
    FakeClock clock;
    SheetFixture f(sampleCandidates(clock, GetParam()), GetParam());
    // The second and fifth candidates share a title and become one, which leaves four rows. The
    // joined draft takes the earlier due time, today at 9, and the lower confidence, 0.7.
    f.view->state().mergeSimilarTasks();
    render(f, QStringLiteral("merged"));
}

TEST_P(ConfirmationRenderTest, EmptySessionAndDiscardQuestion)
{
    SheetFixture f({}, GetParam());
    render(f, QStringLiteral("empty"));
    // The question sits over the whole window of the sheet.
    QWidget host;
    host.resize(1240, 820);
    auto view = std::make_unique<TaskConfirmationView>(sessionWith({candidate(QStringLiteral("Pay rent"))}),
                                                       HostRecord().callbacks(), f.clock, f.languageSource);
    // The raw pointer is taken before release() empties the unique_ptr, because the view is still
    // needed below.
    TaskConfirmationView* shown = view.get();
    ui::SheetPresenter* sheet = presentTaskConfirmationSheet(&host, view.release(), {0.18, 0, 16});
    host.show();
    QApplication::processEvents();
    // With a candidate in the session, Escape brings up the question instead of closing the sheet
    // at once.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Stops the test before the next line would follow a null dialog.
    ASSERT_NE(shown->discardDialog(), nullptr);
    ui::SheetPresenter* question = shown->discardDialog()->sheet();
    // Let the question's dimming fade in before the picture is taken.
    ASSERT_TRUE(QTest::qWaitFor(
        [question] { return question->currentBackdropOpacity() >= question->options().backdropOpacity; },
        test::kGenerousWaitMs));
    const QImage image = renderWidget(host);
    writeRenderIfRequested(image, QStringLiteral("confirmation-discard") + suffix(GetParam()));
    EXPECT_EQ(test::cutTexts(shown->discardDialog()), QStringList{});
    EXPECT_EQ(test::shortTexts(shown->discardDialog()), QStringList{});
    // Searches from the host, so the buttons of the sheet behind the question are covered as well
    // as those of the dialog.
    EXPECT_EQ(test::modalButtonsWithoutDecorations(&host), QStringList{});
}

TEST_P(ConfirmationRenderTest, DuePopover)
{
    FakeClock clock;
    SheetFixture f(sampleCandidates(clock, GetParam()), GetParam());
    QTest::mouseClick(f.view->inspector()->dueSelector()->pickerButton(), Qt::LeftButton);
    // Lets the events posted by the click run, so that the popover is in place before the picture
    // is taken.
    QApplication::processEvents();
    render(f, QStringLiteral("due-popover"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ConfirmationRenderTest,
                         ::testing::Values(AppLanguage::English, AppLanguage::Chinese),
                         [](const ::testing::TestParamInfo<AppLanguage>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs the names to be unique. With two languages the seven tests
                             // run as fourteen.
                             return info.param == AppLanguage::Chinese ? std::string("zh")
                                                                       : std::string("en");
                         });
