// Every pop-up button of the main window, chosen by the mouse and by the keyboard in both
// languages: the box shows the choice, the application applies it at once, the settings file
// keeps it, and a screen reader hears the box's value, not a row of its closed list.
#include "App/StartedAppTest.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TodoTask.h"
#include "Platform/UserDefaults.h"
#include "Settings/Core/SettingsPane.h"
#include "Settings/SettingsMenuButton.h"
#include "Settings/SettingsView.h"
#include "StatusIsland/StatusIslandWindowController.h"
#include "Today/NextActionCard.h"
#include "Today/TaskListTable.h"
#include "Today/TodayHeader.h"
#include "Today/TodayListView.h"
#include "UI/LanguageSource.h"
#include "support/AccessibilityAudit.h"
#include "support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace vellomark {
namespace {

using namespace std::chrono_literals;

enum class Way { click, downReturn, downSpace, arrowsOnClosedBox };

const char* nameOf(Way way)
{
    switch (way) {
    case Way::click:
        return "click";
    case Way::downReturn:
        return "arrows and Return in the list";
    case Way::downSpace:
        return "arrows and Space in the list";
    case Way::arrowsOnClosedBox:
        return "arrows on the closed box";
    }
    return "";
}

class PopupChoiceTest : public test::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        // Three tasks that each order puts in another sequence.
        const QDateTime now = fakes.clock.now();
        const auto task = [&](const char* title, TodoTaskPriority priority, int dueHours, int createdHours) {
            TodoTask t;
            t.id = QUuid::createUuid();
            t.title = QString::fromLatin1(title);
            t.priority = priority;
            t.dueAt = now.addSecs(dueHours * 3600);
            t.createdAt = now.addSecs(-createdHours * 3600);
            t.updatedAt = t.createdAt;
            return t;
        };
        app->environment().taskStore().addTasks({task("Alpha", TodoTaskPriority::High, 3, 3),
                                                 task("Bravo", TodoTaskPriority::Medium, 1, 1),
                                                 task("Charlie", TodoTaskPriority::Low, 2, 2)});
        ASSERT_TRUE(bringUpMainWindow());
    }

    RootView& root() const { return app->mainWindow().rootView(); }
    static void settle()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void setLanguage(AppLanguage language)
    {
        ui::LanguageSource::shared().setLanguage(language);
        app->environment().settingsStore().updateLanguage(language);
        settle();
    }
    TodayListView* showToday()
    {
        root().select(RootView::Section::today);
        settle();
        return qobject_cast<TodayListView*>(root().currentPage());
    }
    QComboBox* showSettingsMenu(SettingsPane pane, SettingsMenuButton* (SettingsView::*menu)() const)
    {
        SettingsView* settings = showSettingsPage();
        if (settings == nullptr) {
            return nullptr;
        }
        settings->setSelectedSection(pane);
        settle();
        QComboBox* box = (settings->*menu)()->popup();
        settings->detailArea()->ensureWidgetVisible(box);
        settle();
        return box;
    }
    // The test's own tasks (the first start adds samples) as Today lists them: the next-action
    // card's, then the table's.
    QStringList todayOrder()
    {
        TodayListView* today = qobject_cast<TodayListView*>(root().currentPage());
        if (today == nullptr) {
            return {};
        }
        QStringList titles{today->nextActionCard()->task().title};
        for (const TodoTask& task : today->table()->tasks()) {
            titles << task.title;
        }
        const QStringList own{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")};
        titles.removeIf([&](const QString& title) { return !own.contains(title); });
        return titles;
    }
    // The settings as the next start of the application reads them from the file.
    static AppSettings storedSettings()
    {
        LocalSettingsStore reloaded(std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
        return reloaded.settings();
    }

    static QModelIndex rowOf(QComboBox* box, int row)
    {
        return box->model()->index(row, box->modelColumn(), box->rootModelIndex());
    }
    static void press(QWidget* target, Qt::Key key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(target, key);
        }
        settle();
    }
    // Chooses the item at `target` of `box` the `way` a user does.
    static void choose(QComboBox* box, int target, Way way)
    {
        QAbstractItemView* list = box->view();
        const int steps = target - box->currentIndex();
        const Qt::Key towards = steps > 0 ? Qt::Key_Down : Qt::Key_Up;
        switch (way) {
        case Way::click: {
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            settle();
            ASSERT_TRUE(list->isVisible()) << "a click opens the list";
            // The pointer travels across the list to the item before it is let go there.
            QWidget* surface = list->viewport();
            const QPoint item = list->visualRect(rowOf(box, target)).center();
            QTest::mouseMove(surface, QPoint(1, 1));
            QTest::mouseMove(surface, QPoint(surface->width() - 2, surface->height() - 2));
            QTest::mouseMove(surface, item);
            QTest::mouseClick(surface, Qt::LeftButton, {}, item);
            settle();
            break;
        }
        case Way::downReturn:
        case Way::downSpace:
            box->setFocus(Qt::TabFocusReason);
            press(box, Qt::Key_Space);
            ASSERT_TRUE(list->isVisible()) << "Space opens the list";
            EXPECT_EQ(list->currentIndex().row(), box->currentIndex()) << "the list opens on the value";
            press(list, towards, std::abs(steps));
            ASSERT_EQ(list->currentIndex().row(), target);
            checkOpenList(box, target);
            press(list, way == Way::downReturn ? Qt::Key_Return : Qt::Key_Space);
            break;
        case Way::arrowsOnClosedBox:
            box->setFocus(Qt::TabFocusReason);
            press(box, towards, std::abs(steps));
            break;
        }
        EXPECT_FALSE(list->isVisible()) << "the choice closes the list";
    }
    // The open list and its window are named after the box; what says it has the focus there
    // is named: the list and the row the keyboard is on, never the window.
    static void checkOpenList(QComboBox* box, int highlighted)
    {
        QAccessibleInterface* boxFace = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(boxFace, nullptr);
        const QString name = boxFace->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_NE(name, box->currentText()) << "named after what it sets";
        QWidget* window = box->view()->window();
        for (QWidget* part : {static_cast<QWidget*>(box->view()), window}) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(part);
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->text(QAccessible::Name), name) << part->metaObject()->className();
        }
        QStringList focused;
        for (const test::AccessibleFound& found : test::focusedAccessibles(window)) {
            EXPECT_NE(found.iface->object(), window);
            EXPECT_FALSE(found.iface->text(QAccessible::Name).isEmpty()) << found.path.toStdString();
            focused << found.iface->text(QAccessible::Name);
        }
        EXPECT_TRUE(focused.contains(box->itemText(highlighted)))
            << focused.join(QLatin1Char(',')).toStdString();
    }
    // The box shows `title` and a screen reader hears it as its value and its text, and as the
    // one selected row of its closed list, which has no row with the focus.
    static void checkShown(QComboBox* box, const QString& title)
    {
        EXPECT_EQ(box->currentText(), title);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Value), title);
        QAccessibleTextInterface* text = face->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(0, text->characterCount()), title);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box->view());
        ASSERT_NE(list, nullptr);
        QStringList selected;
        QStringList focused;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* row = list->child(i);
            if (row != nullptr && row->state().selected) {
                selected << row->text(QAccessible::Name);
            }
            if (row != nullptr && row->state().focused) {
                focused << row->text(QAccessible::Name);
            }
        }
        EXPECT_EQ(selected, QStringList{title});
        EXPECT_TRUE(focused.isEmpty()) << focused.join(QLatin1Char(',')).toStdString();
    }
};

// Each pop-up button of the main window, in English and Chinese, chosen item by item by a
// click on the open list's item, by arrows and Return or Space in the open list, and by the
// arrows on the closed box: the box shows the item, its effect is there at once and the
// settings file has it for the next start.
TEST_F(PopupChoiceTest, EveryChoiceIsShownAppliedAndKept)
{
    const QStringList englishSorts{QStringLiteral("By priority"), QStringLiteral("By due time"),
                                   QStringLiteral("By created time")};
    const QStringList chineseSorts{QStringLiteral(u"按优先级"), QStringLiteral(u"按截止时间"),
                                   QStringLiteral(u"按创建时间")};
    const QList<QStringList> todayOrders{
        {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")},
        {QStringLiteral("Bravo"), QStringLiteral("Charlie"), QStringLiteral("Alpha")},
        {QStringLiteral("Alpha"), QStringLiteral("Charlie"), QStringLiteral("Bravo")},
    };
    const LocalSettingsStore& live = app->environment().settingsStore();
    const struct {
        const char* name;
        std::function<QComboBox*()> show;
        QStringList english;
        QStringList chinese;
        // The item the settings hold.
        std::function<int(const AppSettings&)> held;
        // What the choice of item `index` changes besides the settings.
        std::function<void(int index)> effect;
    } boxes[] = {
        {"Today sort",
         [&] {
             TodayListView* today = showToday();
             return today != nullptr ? today->header()->sortMenu() : nullptr;
         },
         englishSorts, chineseSorts,
         [](const AppSettings& s) { return static_cast<int>(s.defaultTodaySortMode); },
         [&](int index) {
             EXPECT_EQ(todayOrder(), todayOrders[index]) << "the list is sorted again at once";
         }},
        {"Default sorting",
         [&] { return showSettingsMenu(SettingsPane::General, &SettingsView::sortMenu); },
         englishSorts,
         chineseSorts,
         [](const AppSettings& s) { return static_cast<int>(s.defaultTodaySortMode); },
         {}},
        {"Status island position",
         [&] { return showSettingsMenu(SettingsPane::General, &SettingsView::statusIslandMenu); },
         {QStringLiteral("Notch island"), QStringLiteral("Menu bar icon"), QStringLiteral("Hidden")},
         {QStringLiteral(u"刘海区"), QStringLiteral(u"菜单栏图标"), QStringLiteral(u"隐藏")},
         [](const AppSettings& s) { return static_cast<int>(s.statusIslandMode); },
         [&](int index) {
             fakes.clock.advance(0ms);
             EXPECT_EQ(app->statusIslandController().isShown(), index == 0)
                 << "the island is at the top only in the notch position";
         }},
        {"Task flight reminder time",
         [&] { return showSettingsMenu(SettingsPane::Flight, &SettingsView::leadTimeMenu); },
         {QStringLiteral("10 minutes before due"), QStringLiteral("30 minutes before due"),
          QStringLiteral("1 hour before due"), QStringLiteral("4 hours before due"),
          QStringLiteral("6 hours before due")},
         {QStringLiteral(u"截止前 10 分钟"), QStringLiteral(u"截止前 30 分钟"),
          QStringLiteral(u"截止前 1 小时"), QStringLiteral(u"截止前 4 小时"),
          QStringLiteral(u"截止前 6 小时")},
         [](const AppSettings& s) { return static_cast<int>(s.flightReminderLeadTime); },
         {}},
        {"Reminder frequency",
         [&] { return showSettingsMenu(SettingsPane::Flight, &SettingsView::frequencyMenu); },
         {QStringLiteral("Low (1/hour)"), QStringLiteral("Medium (3/hour)"), QStringLiteral("High (6/hour)")},
         {QStringLiteral(u"低（每小时 1 次）"), QStringLiteral(u"中（每小时 3 次）"),
          QStringLiteral(u"高（每小时 6 次）")},
         [](const AppSettings& s) { return static_cast<int>(s.flightReminderFrequency); },
         {}},
    };
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        setLanguage(language);
        for (const auto& entry : boxes) {
            const QStringList& titles = language == AppLanguage::Chinese ? entry.chinese : entry.english;
            for (const Way way : {Way::click, Way::downReturn, Way::downSpace, Way::arrowsOnClosedBox}) {
                SCOPED_TRACE(std::string(entry.name) + ", " + nameOf(way) +
                             (language == AppLanguage::Chinese ? ", zh" : ", en"));
                QComboBox* box = entry.show();
                ASSERT_NE(box, nullptr);
                ASSERT_TRUE(box->isVisible());
                ASSERT_EQ(box->count(), titles.size());
                // Every other item in turn, then the one it started on.
                const int start = box->currentIndex();
                QList<int> targets;
                for (int i = 1; i <= titles.size(); ++i) {
                    targets << (start + i) % titles.size();
                }
                for (const int target : targets) {
                    SCOPED_TRACE(titles[target].toStdString());
                    choose(box, target, way);
                    checkShown(box, titles[target]);
                    EXPECT_EQ(entry.held(live.settings()), target) << "applied";
                    if (entry.effect) {
                        entry.effect(target);
                    }
                    EXPECT_EQ(entry.held(storedSettings()), target) << "kept for the next start";
                }
            }
        }
    }
}

} // namespace
} // namespace vellomark
