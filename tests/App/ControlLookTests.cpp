// Controls look like what they are, on the pages of the main window: a disabled button looks
// disabled and an enabled one enabled, texts keep their size and their parts, the toolkit's
// own pop-ups and scroll bars wear the application's look, and nothing shows through a panel
// that carries text.

#include "App/StartedAppTest.h"
#include "App/VellomarkApp.h"
#include "App/VellomarkCommands.h"
#include "App/VellomarkMainWindow.h"
#include "FriendReminders/UI/FriendReminderButton.h"
#include "FriendReminders/UI/FriendReminderComposerPanel.h"
#include "FriendReminders/UI/FriendRemindersContent.h"
#include "MainWindow/RootView.h"
#include "Settings/SettingsView.h"
#include "Today/TaskEditorDueSelector.h"
#include "Today/TaskEditorInputField.h"
#include "Today/TaskEditorPrioritySelector.h"
#include "Today/TaskEditorSheet.h"
#include "Today/TaskFeedbackBar.h"
#include "Today/TodayHeader.h"
#include "Today/TodayListView.h"
#include "UI/DueTimePickerPopover.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/OverlayScrollBar.h"
#include "UI/SheetPresenter.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkConfirmationDialog.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkTheme.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vellomark {
namespace {

// The darkest pixel of an image, as a grey level (0 black, 255 white).
int darkestGrey(const QImage& image)
{
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
    }
    return darkest;
}

bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

std::string describe(const QColor& color)
{
    return color.name().toStdString();
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

class ControlLookTest : public test::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        app->mainWindow().resize(1180, 904);
        settle();
    }

    RootView& root() { return app->mainWindow().rootView(); }

    void setLanguage(AppLanguage language)
    {
        ui::LanguageSource::shared().setLanguage(language);
        settle();
    }

    TodayListView* todayPage()
    {
        root().select(RootView::Section::today);
        settle();
        if (auto* page = qobject_cast<TodayListView*>(root().currentPage())) {
            return page;
        }
        return root().currentPage()->findChild<TodayListView*>();
    }

    TaskEditorSheet* openEditor(TodayListView& page)
    {
        page.header()->createButton()->click();
        settle();
        return page.editorSheet() ? qobject_cast<TaskEditorSheet*>(page.editorSheet()->card()) : nullptr;
    }
};

// Every kind of friend-page button (primary, secondary, mini) is drawn faded while disabled.
TEST_F(ControlLookTest, DisabledFriendPageButtonsAreDrawnFaded)
{
    root().select(RootView::Section::friendReminders);
    settle();
    QWidget* page = root().currentPage();
    ASSERT_NE(page, nullptr);
    QSet<int> kinds;
    for (FriendReminderButton* button : page->findChildren<FriendReminderButton*>()) {
        if (!button->isVisibleTo(page) || button->width() == 0) {
            continue;
        }
        const bool wasEnabled = button->isEnabled();
        button->setEnabled(true);
        const QImage enabled = button->grab().toImage();
        button->setEnabled(false);
        const QImage disabled = button->grab().toImage();
        const qreal disabledOpacity = button->drawnOpacity();
        button->setEnabled(wasEnabled);
        const std::string name = button->currentText().toStdString();
        EXPECT_LT(disabledOpacity, 1.0) << name;
        EXPECT_NE(enabled, disabled) << name;
        EXPECT_GT(darkestGrey(disabled), darkestGrey(enabled)) << name;
        kinds.insert(static_cast<int>(button->buttonStyle().kind));
    }
    EXPECT_EQ(kinds.size(), 3);
}

// The Diagnostics page's Copy button is an enabled bordered button: its label is in the
// primary text colour, and only a disabled one is faded.
TEST_F(ControlLookTest, TheDiagnosticsCopyButtonLooksEnabled)
{
    root().select(RootView::Section::diagnostics);
    settle();
    VellomarkModalButton* copy = nullptr;
    for (auto* button : root().currentPage()->findChildren<VellomarkModalButton*>()) {
        if (button->text() == QStringLiteral("Copy")) {
            copy = button;
        }
    }
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    const VellomarkModalButtonLook look = copy->style().look({true, false, false});
    EXPECT_EQ(look.labelColor, VellomarkTheme::primaryText());
    EXPECT_EQ(look.opacity, 1.0);
    EXPECT_LT(copy->style().look({false, false, false}).opacity, 1.0);
    // Drawn: the label is as dark as the page's primary text.
    EXPECT_LE(darkestGrey(copy->grab().toImage()), qGray(VellomarkTheme::primaryText().rgb()) + 12);
}

// The clear-all button and the question it opens, whose title and message are two parts, in
// both languages.
TEST_F(ControlLookTest, TheClearAllConfirmationShowsItsTitleAndMessageApart)
{
    SettingsView* settings = showSettingsPage();
    ASSERT_NE(settings, nullptr);
    const struct {
        AppLanguage language;
        const char* button;
        const char* title;
        const char* message;
    } cases[] = {
        {AppLanguage::English, "Clear all local data...", "Clear all local tasks?",
         "This removes the local task list in this build. It does not affect cloud data."},
        {AppLanguage::Chinese, "清除所有本地数据...", "清空所有本地任务？",
         "这会移除此版本中的本地任务列表，不影响云端数据。"},
    };
    for (const auto& c : cases) {
        setLanguage(c.language);
        settle();
        EXPECT_EQ(settings->clearButton()->text(), QString::fromUtf8(c.button));
        settings->clearButton()->click();
        settle();
        VellomarkConfirmationDialog* dialog = settings->clearConfirmation();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog->message(), QString::fromUtf8(c.message));
        ASSERT_NE(dialog->messageLabel(), nullptr);
        const QRect title = dialog->titleLabel()->geometry();
        const QRect message = dialog->messageLabel()->geometry();
        EXPECT_TRUE(dialog->messageLabel()->isVisible());
        EXPECT_GE(message.top(), title.bottom() + 4) << "the message runs into the title";
        EXPECT_LT(ui::fontSizeInPoints(dialog->messageLabel()->font()),
                  ui::fontSizeInPoints(dialog->titleLabel()->font()));
        dialog->cancelButton()->click();
        settle();
    }
}

// The task editor's notes wrap without a sideways scroll bar, grow from three to five whole
// lines and scroll beyond them with the kit's slim bar.
TEST_F(ControlLookTest, TheTaskNotesGrowToFiveWholeLinesAndNeverScrollSideways)
{
    TodayListView* page = todayPage();
    ASSERT_NE(page, nullptr);
    TaskEditorSheet* editor = openEditor(*page);
    ASSERT_NE(editor, nullptr);
    TaskEditorInputField* notes = editor->notesField();
    auto* input = qobject_cast<QPlainTextEdit*>(notes->input());
    ASSERT_NE(input, nullptr);
    const int minHeight = notes->height();
    const QString word = QStringLiteral("notes ");
    const QString unbroken(500, QLatin1Char('x'));
    struct Case {
        const char* name;
        QString text;
        int lines; // 0: more than five
    };
    const Case cases[] = {
        {"empty", QString(), 1},
        {"four lines", QStringLiteral("a\nb\nc\nd"), 4},
        {"five lines", QStringLiteral("a\nb\nc\nd\ne"), 5},
        {"500 characters of words", word.repeated(84).left(500), 0},
        {"500 characters without a space", unbroken, 0},
        {"500 Chinese characters", QString(QStringLiteral(u"修复登录页的错误")).repeated(63).left(500), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes->setText(c.text);
        settle();
        EXPECT_FALSE(input->horizontalScrollBar()->isVisible());
        EXPECT_EQ(input->horizontalScrollBar()->maximum(), 0);
        const int lines = notes->lineCount();
        if (c.lines > 0) {
            EXPECT_EQ(lines, c.lines);
        } else {
            EXPECT_GT(lines, TaskEditorInputField::kMostNotesLines);
        }
        // The input holds whole lines: its height is the sum of its first lines' heights.
        const int shownLines =
            std::clamp(lines, TaskEditorInputField::kFewestNotesLines, TaskEditorInputField::kMostNotesLines);
        const qreal lineHeight = QFontMetricsF(input->font()).lineSpacing();
        EXPECT_GE(input->height(), std::floor(shownLines * lineHeight)) << input->height();
        EXPECT_GE(notes->height(), minHeight);
        EXPECT_GE(notes->height(), input->geometry().bottom());
        const bool scrolls = lines > TaskEditorInputField::kMostNotesLines;
        EXPECT_EQ(input->verticalScrollBar()->isVisible(), scrolls);
        if (scrolls) {
            EXPECT_LE(input->verticalScrollBar()->width(), 10);
            // At the top, the first line starts at the input's top edge, not above it.
            // Scrolled to the end, the first line shown starts at the input's top edge too.
            input->moveCursor(QTextCursor::End);
            settle();
            EXPECT_GE(input->cursorRect(input->cursorForPosition(QPoint(1, 1))).top(), 0);
            input->moveCursor(QTextCursor::Start);
            input->verticalScrollBar()->setValue(0);
            settle();
            EXPECT_GE(input->cursorRect().top(), 0);
        }
    }
    // Five lines of Latin text need more than the smallest box.
    notes->setText(QStringLiteral("a\nb\nc\nd\ne"));
    settle();
    EXPECT_GT(notes->height(), minHeight);
    const int notesBottom = notes->mapTo(editor, QPoint(0, notes->height())).y();
    EXPECT_LE(notesBottom, editor->prioritySelector()->mapTo(editor, QPoint(0, 0)).y())
        << "the notes run into the controls below";
}

// "Choose date and time" is drawn at the same size as "Today" and "Tomorrow": its box widens
// for it, and the due row still fits the editor with its clear button.
TEST_F(ControlLookTest, TheChooseDateButtonKeepsTheButtonsTextSizeInBothLanguages)
{
    TodayListView* page = todayPage();
    ASSERT_NE(page, nullptr);
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        setLanguage(language);
        TaskEditorSheet* editor = openEditor(*page);
        ASSERT_NE(editor, nullptr);
        TaskEditorDueSelector* due = editor->dueSelector();
        due->todayButton()->click(); // shows the clear button
        settle();
        const QString title = language == AppLanguage::English ? QStringLiteral("Choose date and time")
                                                               : QStringLiteral(u"选择日期和时间");
        const qreal text = QFontMetricsF(ui::systemFont(16, ui::FontWeight::bold)).horizontalAdvance(title);
        QAbstractButton* choose = due->chooseButton();
        EXPECT_GE(choose->width(), text + 16 + 6) << title.toStdString();
        EXPECT_GE(choose->width(), 164);
        // The whole row, clear button included, lies within the editor's content.
        QAbstractButton* clear = due->clearButton();
        ASSERT_TRUE(clear->isVisible());
        const QRect clearInEditor(clear->mapTo(editor, QPoint(0, 0)), clear->size());
        const QRect chooseInEditor(choose->mapTo(editor, QPoint(0, 0)), choose->size());
        EXPECT_LE(clearInEditor.right(), editor->width() - 1 - 24);
        EXPECT_GT(clearInEditor.left(), chooseInEditor.right());
        editor->cancelButton()->click();
        settle();
    }
}

// The feedback bar's panel is opaque: the rows under it do not show through its text.
TEST_F(ControlLookTest, TheFeedbackBarHidesTheRowsBeneathIt)
{
    TodayListView* page = todayPage();
    ASSERT_NE(page, nullptr);
    TaskFeedbackBar* bar = page->feedbackBar();
    bar->setFeedback(
        TaskFeedback{QUuid::createUuid(), QStringLiteral("Completed Book the flights."), std::nullopt});
    settle();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(TaskFeedbackBar::fill().alpha(), 255);
    QImage overBlack(bar->size(), QImage::Format_ARGB32_Premultiplied);
    overBlack.fill(Qt::black);
    QImage overWhite(bar->size(), QImage::Format_ARGB32_Premultiplied);
    overWhite.fill(Qt::white);
    bar->render(&overBlack, QPoint(), QRegion(), QWidget::DrawChildren);
    bar->render(&overWhite, QPoint(), QRegion(), QWidget::DrawChildren);
    // Inside the panel, away from its rounded corners, both backgrounds give the same pixel.
    for (const QPoint at : {QPoint(6, bar->height() / 2), QPoint(bar->width() / 2, 3),
                            QPoint(bar->width() - 6, bar->height() - 4)}) {
        EXPECT_EQ(overBlack.pixelColor(at), overWhite.pixelColor(at)) << at.x() << "," << at.y();
    }
}

// The sort menu's list, the friend composer's menu and the due picker's calendar wear the
// application's look, not the toolkit's plain one.
TEST_F(ControlLookTest, DropDownsMenusAndTheCalendarWearTheApplicationsLook)
{
    const QColor accent = VellomarkTheme::accent();
    {
        TodayListView* page = todayPage();
        ASSERT_NE(page, nullptr);
        QComboBox* sort = page->header()->sortMenu();
        sort->showPopup();
        settle();
        QAbstractItemView* list = sort->view();
        ASSERT_TRUE(list->isVisible());
        const QImage image = list->viewport()->grab().toImage();
        const QRect current = list->visualRect(list->currentIndex());
        const QColor highlight = image.pixelColor(current.right() - 4, current.center().y());
        EXPECT_TRUE(near(highlight, accent)) << describe(highlight);
        EXPECT_LE(list->verticalScrollBar()->sizeHint().width(), 10);
        sort->hidePopup();
        settle();
    }
    {
        root().select(RootView::Section::friendReminders);
        settle();
        auto* content = root().currentPage()->findChild<FriendRemindersContent*>();
        ASSERT_NE(content, nullptr);
        QMenu* menu = content->composer()->addButton()->menu();
        ASSERT_NE(menu, nullptr);
        menu->popup(QPoint(10, 10));
        settle();
        const QColor panel = menu->grab().toImage().pixelColor(3, 3);
        EXPECT_TRUE(near(panel, Qt::white)) << describe(panel);
        menu->hide();
        // A menu of the window's menu bar, with its first item under the pointer.
        QMenu* bar = app->mainWindow().commands().vellomarkMenu();
        ASSERT_NE(bar, nullptr);
        bar->popup(QPoint(10, 10));
        settle();
        bar->setActiveAction(bar->actions().constFirst());
        settle();
        const QImage image = bar->grab().toImage();
        const QRect item = bar->actionGeometry(bar->actions().constFirst());
        const QColor active = image.pixelColor(item.right() - 6, item.center().y());
        EXPECT_TRUE(near(active, accent)) << describe(active);
        EXPECT_TRUE(near(image.pixelColor(2, 2), Qt::white)) << describe(image.pixelColor(2, 2));
        bar->hide();
        auto* scroll = root().currentPage()->findChild<QScrollArea*>(QStringLiteral("friendRemindersScroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_LE(scroll->verticalScrollBar()->sizeHint().width(), 10);
    }
    {
        TodayListView* page = todayPage();
        TaskEditorSheet* editor = openEditor(*page);
        ASSERT_NE(editor, nullptr);
        editor->dueSelector()->chooseButton()->click();
        settle();
        QDateTimeEdit* picker = editor->dueSelector()->popover().picker;
        ASSERT_NE(picker, nullptr);
        QCalendarWidget* calendar = picker->calendarWidget();
        ASSERT_NE(calendar, nullptr);
        calendar->resize(280, 220);
        calendar->ensurePolished();
        QWidget* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
        ASSERT_NE(bar, nullptr);
        const QImage image = calendar->grab().toImage();
        const QPoint inBar = bar->mapTo(calendar, QPoint(2, bar->height() / 2));
        const QColor navigation = image.pixelColor(inBar);
        EXPECT_TRUE(near(navigation, Qt::white)) << describe(navigation);
        // Weekends read like the other days.
        EXPECT_EQ(calendar->weekdayTextFormat(Qt::Saturday).foreground().color(),
                  VellomarkTheme::primaryText());
    }
}

// Every scroll bar on the pages of the main window is the kit's slim one.
TEST_F(ControlLookTest, EveryScrollBarOnThePagesIsTheKitsSlimBar)
{
    for (const RootView::Section section :
         {RootView::Section::today, RootView::Section::history, RootView::Section::settings,
          RootView::Section::friendReminders, RootView::Section::diagnostics}) {
        root().select(section);
        settle();
        for (QAbstractScrollArea* area : app->mainWindow().findChildren<QAbstractScrollArea*>()) {
            const std::pair<QScrollBar*, Qt::ScrollBarPolicy> bars[] = {
                {area->verticalScrollBar(), area->verticalScrollBarPolicy()},
                {area->horizontalScrollBar(), area->horizontalScrollBarPolicy()}};
            for (const auto& [bar, policy] : bars) {
                if (policy == Qt::ScrollBarAlwaysOff) {
                    continue; // never shown
                }
                const QSize hint = bar->sizeHint();
                EXPECT_LE(bar->orientation() == Qt::Vertical ? hint.width() : hint.height(), 10)
                    << static_cast<int>(section) << " " << area->metaObject()->className() << " "
                    << area->objectName().toStdString() << " in "
                    << (area->parentWidget() ? area->parentWidget()->metaObject()->className() : "");
            }
        }
        // Bars laid over a page instead of beside it.
        for (ui::OverlayScrollBar* bar : app->mainWindow().findChildren<ui::OverlayScrollBar*>()) {
            EXPECT_LE(bar->sizeHint().width(), 10) << static_cast<int>(section);
        }
    }
}

} // namespace
} // namespace vellomark
