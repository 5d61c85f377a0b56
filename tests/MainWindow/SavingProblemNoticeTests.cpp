#include "Core/AppCopy.h"
#include "MainWindow/SavingProblemNotice.h"
#include "UI/LanguageSource.h"
#include "support/RenderOutput.h"
#include "support/TextChecks.h"

#include <QAbstractButton>
#include <QImage>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using Problem = LocalStoreSavingProblem;

class SavingProblemNoticeTest : public ::testing::Test {
protected:
    ui::LanguageSource language;
    SavingProblemNotice notice{language};

    void dismiss() { notice.findChild<QAbstractButton*>()->click(); }
};

TEST_F(SavingProblemNoticeTest, ShowsEachNewProblemOnceAndGoesWhenSavingWorks)
{
    const struct {
        const char* step;
        std::optional<Problem> problem; // nothing: the user closes the bar
        bool shown;
    } steps[] = {
        {"nothing to tell", Problem::None, false},
        {"saves fail", Problem::WriteFailed, true},
        {"the user closed it", std::nullopt, false},
        {"saves still fail", Problem::WriteFailed, false},
        {"saving works again", Problem::None, false},
        {"saves fail once more", Problem::WriteFailed, true},
        {"a newer version's file", Problem::NewerVersion, true},
        {"closed again", std::nullopt, false},
    };
    for (const auto& step : steps) {
        if (step.problem) {
            notice.setProblem(*step.problem);
        } else {
            dismiss();
        }
        EXPECT_EQ(!notice.isHidden(), step.shown) << step.step;
        EXPECT_EQ(notice.text().isEmpty(), !step.shown) << step.step;
    }
}

TEST_F(SavingProblemNoticeTest, SpeaksTheInterfaceLanguage)
{
    // The database's place named in full, as a link there is for the user to replace.
    const QString file =
        QStringLiteral("/home/someone-with-a-long-name/.local/share/Vellomark/Vellomark.sqlite");
    notice.setFile(file);
    for (const auto& [problem, name] : {std::pair{Problem::WriteFailed, "saving_problem"},
                                        std::pair{Problem::NotAPlainFile, "saving_problem_link"}}) {
        notice.setProblem(problem);
        for (AppLanguage lang : kAllAppLanguages) {
            language.setLanguage(lang);
            EXPECT_EQ(notice.text(), AppCopy{lang}.localStoreSavingProblem(problem, file));
            // Laid out as the window's column lays it out: the height its width needs.
            notice.resize(900, notice.heightForWidth(900));
            const QImage image = test::renderWidget(notice);
            EXPECT_EQ(test::cutTexts(&notice), QStringList{}) << name;
            EXPECT_EQ(test::shortTexts(&notice), QStringList{}) << name;
            test::writeRenderIfRequested(image, QString::fromLatin1(name) + (lang == AppLanguage::English
                                                                                 ? QStringLiteral("_en")
                                                                                 : QStringLiteral("_zh")));
        }
    }
}

} // namespace
} // namespace vellomark
