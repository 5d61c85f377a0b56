/*
 * Sends store and settings problems to the bar in set sequences and checks what it shows, when it
 * hides and what a screen reader hears. The fixture holds one language source and one bar that
 * follows it; a test sets a problem, switches the language on the source, and compares the bar's
 * text with what AppCopy builds for the same problem. The bar remembers what the user closed, so
 * the steps of a test depend on those before them and cannot be reordered. The alert test puts its
 * own bar in a window, because alerts wait for the window to be shown.
 */
#include "Core/AppCopy.h"
#include "MainWindow/SavingProblemNotice.h"
#include "UI/LanguageSource.h"
#include "support/AccessibleEventLog.h"
#include "support/RenderOutput.h"
#include "support/TextChecks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QVBoxLayout>

#include <cerrno>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using Problem = LocalStoreSavingProblem;

class SavingProblemNoticeTest : public ::testing::Test {
protected:
    ui::LanguageSource language;
    // The bar follows the language source, so it has to be declared after it: members are built in
    // this order and destroyed in reverse, which keeps the source alive for the bar's whole life.
    SavingProblemNotice notice{language};

    // Closes the bar as the user does, through its button. findChild gives the first
    // QAbstractButton below the bar, so a button added ahead of it would change what is clicked
    // here.
    void dismiss() { notice.findChild<QAbstractButton*>()->click(); }
};

TEST_F(SavingProblemNoticeTest, ShowsEachNewProblemOnceAndGoesWhenSavingWorks)
{
    // One bar goes through all the rows. WriteFailed is shown, closed, and stays closed when it is
    // reported again; the None after that ends the closing, so the same WriteFailed shows once
    // more. NewerVersion then arrives with the bar still open and leaves it open.
    const struct {
        const char* step;
        std::optional<Problem> problem; // nothing: the user closes the bar
        // The text has to be empty exactly when this is false, so a closed bar keeps no old words.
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
    // The second problem follows the first with no None between them, so its text has to replace
    // the first one's.
    for (const auto& [problem, name] : {std::pair{Problem::WriteFailed, "saving_problem"},
                                        std::pair{Problem::NotAPlainFile, "saving_problem_link"}}) {
        notice.setProblem(problem);
        for (AppLanguage lang : kAllAppLanguages) {
            // The language changes while the problem is already set, so the bar has to build its
            // text anew here and not only in setProblem.
            language.setLanguage(lang);
            EXPECT_EQ(notice.text(), AppCopy{lang}.localStoreSavingProblem(problem, file));
            // Laid out as the window's column lays it out: the height its width needs.
            notice.resize(900, notice.heightForWidth(900));
            const QImage image = test::renderWidget(notice);
            EXPECT_EQ(test::cutTexts(&notice), QStringList{}) << name;
            EXPECT_EQ(test::shortTexts(&notice), QStringList{}) << name;
            // Any language but English gets the "_zh" suffix; a further language needs a suffix of
            // its own, or its image shares the Chinese one's name.
            test::writeRenderIfRequested(image, QString::fromLatin1(name) + (lang == AppLanguage::English
                                                                                 ? QStringLiteral("_en")
                                                                                 : QStringLiteral("_zh")));
        }
    }
}

// Settings that cannot be kept are said in the same bar, alone or under the store's problem,
// with the reason: no plain file, a file that cannot be read or is far too large, a write
// the disk refused (and why). Closing the bar keeps it closed until either has news again.
TEST_F(SavingProblemNoticeTest, SaysWhenSettingsAreNotKeptAndWhy)
{
    using Kind = SettingsFileProblem::Kind;
    const QString settingsFile =
        QStringLiteral("/home/someone-with-a-long-name/.config/Vellomark/UserDefaults.json");
    const QString database =
        QStringLiteral("/home/someone-with-a-long-name/.local/share/Vellomark/Vellomark.sqlite");
    // The database's path is set once here, while the settings path comes with each settings
    // problem, so the two lines can name different files.
    notice.setFile(database);
    const struct {
        // The second value is an errno code, or 0 where no system call failed. For WriteFailed it
        // picks the reason: ENOSPC gives the full disk, EACCES the missing permission.
        SettingsFileProblem problem;
        const char* name;
        // Comparing with AppCopy would pass with any wording, so this fragment pins the reason
        // itself, in English only.
        const char* english;
    } cases[] = {
        {{Kind::NotAPlainFile, 0}, "saving_problem_settings", "is not a plain file"},
        {{Kind::Unreadable, EACCES}, "saving_problem_settings_unreadable", "cannot be read"},
        {{Kind::TooLarge, 0}, "saving_problem_settings_too_large", "is larger than 8 MB"},
        {{Kind::WriteFailed, ENOSPC}, "saving_problem_settings_full", "The disk holding it is full."},
        {{Kind::WriteFailed, EACCES},
         "saving_problem_settings_refused",
         "You do not have permission to write there."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notice.setSettingsProblem(c.problem, settingsFile);
        for (AppLanguage lang : kAllAppLanguages) {
            language.setLanguage(lang);
            const AppCopy copy{lang};
            EXPECT_EQ(notice.text(), copy.settingsNotKept(c.problem, settingsFile));
            EXPECT_TRUE(notice.text().contains(settingsFile));
            if (lang == AppLanguage::English) {
                EXPECT_TRUE(notice.text().contains(QString::fromUtf8(c.english)))
                    << notice.text().toStdString();
                EXPECT_TRUE(notice.text().contains(QStringLiteral("Changes apply until Vellomark quits")));
            } else {
                EXPECT_TRUE(notice.text().contains(QString::fromUtf8("更改在 Vellomark 退出前有效")));
            }
            notice.resize(900, notice.heightForWidth(900));
            const QImage image = test::renderWidget(notice);
            EXPECT_EQ(test::cutTexts(&notice), QStringList{});
            EXPECT_EQ(test::shortTexts(&notice), QStringList{});
            test::writeRenderIfRequested(image, QString::fromLatin1(c.name) + (lang == AppLanguage::English
                                                                                   ? QStringLiteral("_en")
                                                                                   : QStringLiteral("_zh")));

            // The store's line joins the settings line here. Clearing it must bring back exactly
            // the single line, which is also the state the next language starts from.
            notice.setProblem(Problem::WriteFailed);
            EXPECT_EQ(notice.text(), copy.localStoreSavingProblem(Problem::WriteFailed, database) +
                                         QLatin1Char('\n') + copy.settingsNotKept(c.problem, settingsFile));
            // Two lines can need more height than one, so the height is asked for again before the
            // texts are checked.
            notice.resize(900, notice.heightForWidth(900));
            test::renderWidget(notice);
            EXPECT_EQ(test::cutTexts(&notice), QStringList{});
            notice.setProblem(Problem::None);
            EXPECT_EQ(notice.text(), copy.settingsNotKept(c.problem, settingsFile)) << "saving works again";
        }
    }
    language.setLanguage(AppLanguage::English);
    dismiss();
    EXPECT_TRUE(notice.isHidden());
    notice.setProblem(Problem::None);
    // The problem that was closed is the last case, WriteFailed with EACCES. The same kind with
    // another errno is no news, so the bar stays closed; the change of kind to TooLarge opens it.
    notice.setSettingsProblem({Kind::WriteFailed, ENOSPC}, settingsFile);
    EXPECT_TRUE(notice.isHidden()) << "no news";
    notice.setSettingsProblem({Kind::TooLarge, 0}, settingsFile);
    EXPECT_FALSE(notice.isHidden()) << "news";
    // A default-constructed problem means the settings are fine. The store has no problem either,
    // so the bar has nothing left to show.
    notice.setSettingsProblem({}, settingsFile);
    EXPECT_TRUE(notice.isHidden()) << "nothing to tell";
}

// A screen reader is alerted to each problem once, with its line's text, as it appears on the
// screen: not while the window is not shown, not again as the window shows again or the text
// changes language, and again only for a new problem after the bar was closed. The close button
// is named in the interface language.
TEST_F(SavingProblemNoticeTest, AScreenReaderIsAlertedToEachProblemOnceAsItAppears)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* shown = new SavingProblemNotice(language, &window);
    column->addWidget(shown);
    const QString settingsFile = QStringLiteral("/home/someone/.config/Vellomark/UserDefaults.json");
    test::AccessibleEventLog log;
    // Returns the texts alerted since the last call and empties the log, so each check covers only
    // the steps between two calls. Events are processed first, so that whatever was posted has run
    // before the log is read.
    const auto alerts = [&log] {
        QCoreApplication::processEvents();
        QStringList said;
        for (const test::AccessibleEventLog::Entry& entry : log.of(QAccessible::Alert)) {
            EXPECT_EQ(entry.role, QAccessible::AlertMessage);
            said << entry.name;
        }
        log.clear();
        return said;
    };
    const AppCopy english{AppLanguage::English};
    // This bar is given no file, so the expected line is built without one too.
    const QString tasksLine = english.localStoreSavingProblem(Problem::WriteFailed, {});
    const QString settingsLine =
        english.settingsNotKept({SettingsFileProblem::Kind::NotAPlainFile, 0}, settingsFile);

    shown->setProblem(Problem::WriteFailed);
    EXPECT_EQ(alerts(), QStringList()) << "the window is not shown";
    // The problem set before the window was shown is not lost: its alert is held until now.
    window.show();
    EXPECT_EQ(alerts(), QStringList{tasksLine});
    window.hide();
    window.show();
    language.setLanguage(AppLanguage::Chinese);
    // Ending in English keeps the expected lines above valid for the rest of the test.
    language.setLanguage(AppLanguage::English);
    EXPECT_EQ(alerts(), QStringList()) << "shown again, or in another language";

    shown->setSettingsProblem({SettingsFileProblem::Kind::NotAPlainFile, 0}, settingsFile);
    EXPECT_EQ(alerts(), QStringList{settingsLine}) << "only the new line";
    EXPECT_EQ(shown->text(), tasksLine + QLatin1Char('\n') + settingsLine);

    shown->findChild<QAbstractButton*>()->click();
    // None makes the store's next WriteFailed a new problem, as in the first test. The settings
    // problem is not touched and counts as already told, so the alert holds the store's line
    // alone.
    shown->setProblem(Problem::None);
    shown->setProblem(Problem::WriteFailed);
    EXPECT_EQ(alerts(), QStringList{tasksLine}) << "a new problem after the bar was closed";

    // Looked up once, before the loop: the same button has to change its accessible name with each
    // language.
    auto* close = shown->findChild<QAbstractButton*>();
    for (const AppLanguage lang : kAllAppLanguages) {
        language.setLanguage(lang);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(close)->text(QAccessible::Name),
                  AppCopy{lang}.pick("Close Notice", "关闭提示"));
    }
}

} // namespace
} // namespace vellomark
