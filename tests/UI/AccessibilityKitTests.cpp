#include "UI/Accessibility.h"
#include "UI/FocusRing.h"
#include "UI/KeyboardButton.h"
#include "UI/KeyboardGroup.h"
#include "UI/PaintedRowList.h"
#include "UI/PlainText.h"
#include "UI/PopupButtonAccessibility.h"
#include "UI/PrioritySegmentedControl.h"
#include "UI/SheetPresenter.h"
#include "UI/SymbolButton.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkConfirmationDialog.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalTextEditor.h"
#include "support/AccessibilityAudit.h"
#include "support/AccessibleEventLog.h"
#include "support/KeyboardWalk.h"
#include "support/Waits.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QFocusFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace vellomark;
using namespace vellomark::ui;
using vellomark::test::auditAccessibleTree;
using vellomark::test::describeProblems;
using vellomark::test::describeStops;
using vellomark::test::englishWordsIn;
using vellomark::test::focusedAccessibles;
using vellomark::test::tabStops;

namespace {

// An active window; the views are laid out in a column.
struct Window {
    Window()
    {
        widget.resize(480, 360);
        column = new QVBoxLayout(&widget);
    }
    void show()
    {
        widget.show();
        QApplication::setActiveWindow(&widget);
        QApplication::processEvents();
    }
    template <typename T> T* add(T* view)
    {
        column->addWidget(view);
        return view;
    }
    QPushButton* namedButton(const QString& name)
    {
        auto* button = add(new QPushButton(name));
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    }
    QWidget widget;
    QVBoxLayout* column = nullptr;
};

SymbolButton* symbolButton(const QString& name)
{
    auto* button = new SymbolButton(QStringLiteral("plus"), 14, FontWeight::bold, Qt::black, QSize(32, 32));
    button->setAccessibleName(name);
    return button;
}

bool ringShown(QWidget& window)
{
    const QList<QFocusFrame*> frames = window.findChildren<QFocusFrame*>();
    return std::any_of(frames.begin(), frames.end(), [](QFocusFrame* frame) { return frame->isVisible(); });
}

QString accessibleName(QAccessibleInterface* iface)
{
    return iface != nullptr ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

} // namespace

// The ring shows when Tab brought the focus and goes when a click follows; arrow keys in a
// group and Escape out of a sheet show it too (tested with those).
TEST(FocusRingTest, ShowsForTheKeyboardOnlyAndIsDrawnInTheAccent)
{
    Window window;
    auto* first = window.add(symbolButton(QStringLiteral("First")));
    auto* second = window.add(symbolButton(QStringLiteral("Second")));
    window.show();

    QTest::keyClick(&window.widget, Qt::Key_Tab);
    ASSERT_TRUE(first->hasFocus() || second->hasFocus());
    QWidget* focused = first->hasFocus() ? first : second;
    EXPECT_TRUE(showsFocusRing(focused));
    EXPECT_TRUE(ringShown(window.widget));
    // The ring lies just outside the button: a pixel 2 px left of it is tinted.
    const QImage image = window.widget.grab().toImage();
    const QPoint outside = focused->mapTo(&window.widget, QPoint(-3, focused->height() / 2));
    const QColor pixel = image.pixelColor(outside);
    EXPECT_GT(pixel.blue(), pixel.red()) << "the accent ring at " << outside.x() << "," << outside.y();

    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(showsFocusRing(QApplication::focusWidget()));
    EXPECT_FALSE(ringShown(window.widget));
}

TEST(KeyboardButtonTest, SpaceReturnAndEnterPressAndAClickLeavesTheFocus)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    } cases[] = {{Qt::Key_Space, Qt::NoModifier, 1},
                 {Qt::Key_Return, Qt::NoModifier, 1},
                 {Qt::Key_Enter, Qt::KeypadModifier, 1},
                 {Qt::Key_Return, Qt::ControlModifier, 0},
                 {Qt::Key_A, Qt::NoModifier, 0}};
    for (const auto& c : cases) {
        Window window;
        auto* other = window.namedButton(QStringLiteral("Other"));
        auto* button = window.add(symbolButton(QStringLiteral("Add")));
        window.show();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, c.key, c.modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() == c.clicks; }, test::kGenerousWaitMs))
            << clicked.count();
        EXPECT_EQ(clicked.count(), c.clicks) << "key " << c.key;
        EXPECT_FALSE(button->isDown()) << "no press is left pending";

        other->setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(other->hasFocus()) << "a click does not take the focus";
    }
}

// A group is one Tab stop (its selected member); the arrows along it and Home/End move the
// focus, stop at the ends and skip disabled members; arrows across it do nothing.
TEST(KeyboardGroupTest, OneTabStopArrowsMoveAndTheTreeSaysWhichIsSelected)
{
    Window window;
    window.namedButton(QStringLiteral("Before"));
    auto* bar = window.add(new QWidget);
    auto* row = new QHBoxLayout(bar);
    QList<QAbstractButton*> tabs;
    for (const QString& name :
         {QStringLiteral("All"), QStringLiteral("Manual"), QStringLiteral("Off"), QStringLiteral("Agent")}) {
        auto* tab = new QPushButton(name, bar);
        row->addWidget(tab);
        tabs << tab;
    }
    tabs[2]->setEnabled(false);
    auto* after = window.namedButton(QStringLiteral("After"));
    int selected = 1;
    auto* group = new KeyboardGroup(bar, Qt::Horizontal,
                                    [](const AppCopy& copy) { return copy.pick("Sources", "来源"); });
    group->setMembers(tabs, RingShape::roundedRect(4));
    group->setSelection([&](const QAbstractButton* tab) { return tabs.indexOf(tab) == selected; });
    window.show();

    const QList<test::TabStop> stops = tabStops(&window.widget);
    QStringList names;
    for (const test::TabStop& stop : stops) {
        names << stop.name;
    }
    EXPECT_EQ(names,
              QStringList({QStringLiteral("Before"), QStringLiteral("Manual"), QStringLiteral("After")}))
        << describeStops(stops).toStdString();

    const struct {
        int from;
        Qt::Key key;
        int to;
    } moves[] = {{1, Qt::Key_Right, 3}, {1, Qt::Key_Left, 0}, {0, Qt::Key_Left, 0}, {3, Qt::Key_Right, 3},
                 {1, Qt::Key_End, 3},   {3, Qt::Key_Home, 0}, {1, Qt::Key_Down, 1}, {1, Qt::Key_Up, 1}};
    for (const auto& move : moves) {
        tabs[move.from]->setFocus();
        QTest::keyClick(tabs[move.from], move.key);
        EXPECT_TRUE(tabs[move.to]->hasFocus()) << "from " << move.from << " key " << move.key;
    }
    tabs[0]->setFocus();
    QTest::keyClick(tabs[0], Qt::Key_Right);
    EXPECT_TRUE(showsFocusRing(tabs[1])) << "an arrow is a keyboard move";

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Sources"));
    QAccessibleInterface* manual = QAccessible::queryAccessibleInterface(tabs[1]);
    EXPECT_EQ(manual->role(), QAccessible::PageTab);
    EXPECT_TRUE(manual->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(tabs[0])->state().selected);
    selected = 3;
    after->setFocus();
    group->selectionChanged();
    EXPECT_EQ(group->tabStop(), tabs[3]);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(tabs[3])->state().selected);
}

// As in a group of radio buttons, the arrows and Home/End move to a segment and pick it; at
// an end an arrow picks nothing more. Space and Return pick the focused segment.
TEST(SegmentKeyboardTest, ArrowsPickAsInARadioGroupAndSpaceOrReturnPick)
{
    Window window;
    auto* control = window.add(new PrioritySegmentedControl({}, LanguageSource::shared()));
    control->setPriority(TodoTaskPriority::High);
    window.show();
    QSignalSpy picked(control, &PrioritySegmentedControl::priorityPicked);
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_Left);
    EXPECT_EQ(control->priority(), TodoTaskPriority::High);
    EXPECT_EQ(picked.count(), 0) << "the first segment is already picked";
    QTest::keyClick(control, Qt::Key_Right);
    EXPECT_EQ(control->priority(), TodoTaskPriority::Medium);
    EXPECT_EQ(picked.count(), 1);
    QTest::keyClick(control, Qt::Key_End);
    EXPECT_EQ(control->priority(), TodoTaskPriority::Low);
    QTest::keyClick(control, Qt::Key_Right);
    EXPECT_EQ(picked.count(), 2);
    QTest::keyClick(control, Qt::Key_Home);
    EXPECT_EQ(control->priority(), TodoTaskPriority::High);
    control->setPriority(TodoTaskPriority::Low);
    QTest::keyClick(control, Qt::Key_Space);
    EXPECT_EQ(control->priority(), TodoTaskPriority::High);
    EXPECT_EQ(picked.count(), 4);
    control->setPriority(TodoTaskPriority::Low);

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(control);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Priority"));
    ASSERT_EQ(group->childCount(), 3);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group->child(i)->role(), QAccessible::RadioButton);
        EXPECT_EQ(group->child(i)->state().checked, i == 2);
        names << group->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(names, QStringList({QStringLiteral("High"), QStringLiteral("Medium"), QStringLiteral("Low")}));
    group->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(control->priority(), TodoTaskPriority::High);
}

namespace {

// Three rows of two parts (a check box and a button, disabled on row 1).
PaintedRowList* rowsWithParts()
{
    auto* list = new PaintedRowList;
    list->setRowGeometry(40, 0);
    list->setFitsContent(true);
    list->setRowText([](int row) { return QStringLiteral("Row %1").arg(row); });
    list->setRowDescription([](int row) { return QStringLiteral("High, due %1").arg(row); });
    list->setRowParts([](int row, const QSize& size) {
        PaintedRowPart check{7, QRect(4, 8, 24, 24), QAccessible::CheckBox,
                             QStringLiteral("Check %1").arg(row)};
        PaintedRowPart open{9, QRect(size.width() - 40, 8, 24, 24), QAccessible::Button,
                            QStringLiteral("Open %1").arg(row)};
        open.enabled = row != 1;
        return QList<PaintedRowPart>{check, open};
    });
    list->setRowCount(3);
    return list;
}

} // namespace

// The list is one stop that walks the current row's parts; rows change with Up/Down/Home/End
// and keep the part where it is enabled; Space and Return act on the part.
TEST(PaintedRowListTest, TabWalksTheRowsPartsAndKeysMoveAndAct)
{
    Window window;
    window.namedButton(QStringLiteral("Before"));
    auto* list = window.add(rowsWithParts());
    window.namedButton(QStringLiteral("After"));
    window.show();

    QStringList names;
    for (const test::TabStop& stop : tabStops(&window.widget)) {
        names << stop.name;
    }
    EXPECT_EQ(names, QStringList({QStringLiteral("Before"), QStringLiteral("Check 0"),
                                  QStringLiteral("Open 0"), QStringLiteral("After")}));

    QList<std::pair<int, int>> activated;
    QObject::connect(list, &PaintedRowList::partActivated, [&](int row, int part) {
        activated.append({row, part});
    });
    const struct {
        Qt::Key key;
        int row;
        int part;
    } moves[] = {{Qt::Key_Right, 0, 1}, {Qt::Key_Down, 1, 0}, {Qt::Key_Right, 1, 0}, {Qt::Key_End, 2, 0},
                 {Qt::Key_Right, 2, 1}, {Qt::Key_Up, 1, 0},   {Qt::Key_Home, 0, 0}};
    list->setFocus(Qt::TabFocusReason);
    for (const auto& move : moves) {
        QTest::keyClick(list, move.key);
        EXPECT_EQ(std::make_pair(list->currentRow(), list->currentPart()),
                  std::make_pair(move.row, move.part))
            << "after key " << move.key;
    }
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(activated, (QList<std::pair<int, int>>{{0, 7}, {1, 7}}));
    EXPECT_TRUE(showsFocusRing(list));
}

TEST(PaintedRowListTest, AScreenReaderHearsEachRowWithItsPartsAndCanPressThem)
{
    Window window;
    auto* list = window.add(rowsWithParts());
    window.show();
    QList<std::pair<int, int>> activated;
    QObject::connect(list, &PaintedRowList::partActivated, [&](int row, int part) {
        activated.append({row, part});
    });

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(iface->role(), QAccessible::List);
    QAccessibleInterface* row = nullptr;
    for (int i = 0; i < iface->childCount(); ++i) {
        if (iface->child(i)->role() == QAccessible::ListItem &&
            iface->child(i)->text(QAccessible::Name) == QStringLiteral("Row 1")) {
            row = iface->child(i);
        }
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("High, due 1"));
    EXPECT_EQ(row->parent(), iface);
    ASSERT_EQ(row->childCount(), 2);
    EXPECT_EQ(row->child(0)->role(), QAccessible::CheckBox);
    EXPECT_EQ(accessibleName(row->child(1)), QStringLiteral("Open 1"));
    EXPECT_TRUE(row->child(1)->state().disabled);
    EXPECT_EQ(row->child(1)->parent(), row);
    EXPECT_EQ(row->indexOfChild(row->child(1)), 1);
    EXPECT_TRUE(list->rect().intersects(row->child(0)->rect().translated(-list->mapToGlobal(QPoint(0, 0)))));

    row->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    row->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(activated, (QList<std::pair<int, int>>{{1, 7}})) << "a disabled part does nothing";

    list->setRowCount(1);
    int rows = 0;
    for (int i = 0; i < iface->childCount(); ++i) {
        rows += iface->child(i)->role() == QAccessible::ListItem ? 1 : 0;
    }
    EXPECT_EQ(rows, 1) << "the rows follow the count";
}

// Qt names the view the focus moves to, and the view that lets it go: a screen reader hears a
// list of painted rows as the part or row the keyboard is on, once, and never a view the focus
// has left. While a hold lasts it hears nothing; when the last hold ends, the focus once, where
// it rests, if it moved or its element was made anew.
TEST(PaintedRowListTest, TheFocusIsHeardOnceOnThePartOrRowTheKeyboardIsOn)
{
    Window window;
    QPushButton* before = window.namedButton(QStringLiteral("Before"));
    auto* list = window.add(rowsWithParts());
    list->setAccessibleName(QStringLiteral("Tasks"));
    window.show();
    test::AccessibleEventLog log;
    const auto heard = [&log] {
        QStringList names;
        for (const test::AccessibleEventLog::Entry& entry : log.of(QAccessible::Focus)) {
            names << QStringLiteral("%1 %2").arg(static_cast<int>(entry.role)).arg(entry.name);
        }
        log.clear();
        return names;
    };
    const auto said = [](QAccessible::Role role, const QString& name) {
        return QStringList{QStringLiteral("%1 %2").arg(static_cast<int>(role)).arg(name)};
    };

    list->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(heard(), said(QAccessible::CheckBox, QStringLiteral("Check 0")));
    list->clearFocus();
    EXPECT_EQ(heard(), QStringList());
    before->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(heard(), said(QAccessible::Button, QStringLiteral("Before")));

    {
        const FocusAnnouncementHold outer;
        {
            const FocusAnnouncementHold inner;
            list->setFocus(Qt::OtherFocusReason);
            list->setCurrent(2, -1);
        }
        EXPECT_EQ(heard(), QStringList()) << "nothing while a hold lasts";
        list->clearFocus();
        list->setFocus(Qt::OtherFocusReason);
    }
    EXPECT_EQ(heard(), said(QAccessible::ListItem, QStringLiteral("Row 2")));
    {
        const FocusAnnouncementHold hold;
        list->setRowCount(3);
    }
    EXPECT_EQ(heard(), said(QAccessible::ListItem, QStringLiteral("Row 2"))) << "the row made anew";
    {
        const FocusAnnouncementHold hold;
    }
    EXPECT_EQ(heard(), QStringList()) << "nothing moved";
}

// A sheet is a modal dialog named after its card, the page behind it leaves the tree while it
// is open, it starts on its first field, and Escape gives the focus back to its opener with
// the ring showing; a screen reader hears only the opener, not a control of the closing sheet.
TEST(SheetAccessibilityTest, ASheetIsAModalDialogOverAnInertPageAndEscapeReturnsTheFocus)
{
    Window window;
    auto* opener = window.namedButton(QStringLiteral("Open"));
    window.namedButton(QStringLiteral("Other"));
    window.show();
    opener->setFocus(Qt::MouseFocusReason);

    auto* card = new QWidget;
    card->setAccessibleName(QStringLiteral("New Task"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->addWidget(symbolButton(QStringLiteral("Close")));
    auto* field = new QLineEdit(card);
    cardColumn->addWidget(field);
    SheetPresenter* sheet = SheetPresenter::present(&window.widget, card);
    EXPECT_TRUE(field->hasFocus()) << "typing starts in the first field, not on a button before it";
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&window.widget);
    ASSERT_EQ(host->childCount(), 1);
    QAccessibleInterface* dialog = host->child(0);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("New Task"));
    EXPECT_TRUE(dialog->state().modal);
    EXPECT_TRUE(test::findAccessible(&window.widget, QAccessible::Button, QStringLiteral("Other")).isEmpty());

    test::AccessibleEventLog log;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_TRUE(opener->hasFocus());
    EXPECT_TRUE(showsFocusRing(opener));
    EXPECT_EQ(log.takeFocusNames(), QStringList{QStringLiteral("Open")}) << "nothing of the closing sheet";
    EXPECT_FALSE(
        test::findAccessible(&window.widget, QAccessible::Button, QStringLiteral("Other")).isEmpty());
}

// When what opened a sheet went away meanwhile, the focus lands on the window's first control
// instead of nowhere.
TEST(SheetAccessibilityTest, WithItsOpenerGoneASheetGivesTheFocusToTheFirstControl)
{
    Window window;
    auto* first = window.namedButton(QStringLiteral("First"));
    auto* opener = window.namedButton(QStringLiteral("Open"));
    window.show();
    opener->setFocus(Qt::TabFocusReason);
    auto* card = new QWidget;
    (new QVBoxLayout(card))->addWidget(new QLineEdit(card));
    SheetPresenter::present(&window.widget, card);
    delete opener;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(first->hasFocus());
}

// The audit finds an unnamed control, one the keyboard cannot reach and two that read alike;
// a read-only decoration and a named modal button pass.
TEST(AccessibilityAuditTest, FindsUnnamedUnreachableAndRepeatedControls)
{
    Window window;
    window.add(symbolButton(QString()));
    auto* unreachable = window.namedButton(QStringLiteral("Far"));
    unreachable->setFocusPolicy(Qt::NoFocus);
    window.namedButton(QStringLiteral("Copy"));
    window.namedButton(QStringLiteral("Copy"));
    auto* chip = window.add(new QWidget);
    AccessibleTraits chipTraits;
    chipTraits.role = QAccessible::RadioButton;
    chipTraits.name = [] { return QStringLiteral("Classic"); };
    chipTraits.readOnly = true;
    setAccessibleTraits(chip, chipTraits);
    window.add(
        new VellomarkModalButton(VellomarkModalButtonKind::primary, QStringLiteral("Authorize & Install")));
    window.show();

    const QStringList problems =
        describeProblems(auditAccessibleTree(&window.widget)).split(QLatin1Char('\n'));
    ASSERT_EQ(problems.size(), 3) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems[0].endsWith(QStringLiteral("has no name")));
    EXPECT_TRUE(problems[1].contains(QStringLiteral("Far")) && problems[1].endsWith(QStringLiteral("reach")));
    EXPECT_TRUE(problems[2].contains(QStringLiteral("same name")));
    EXPECT_EQ(test::findAccessible(&window.widget, QAccessible::Button, QStringLiteral("Authorize & Install"))
                  .size(),
              1)
        << "the & stays literal";
}

namespace {

// A named tab list of `names` in `window`, as a keyboard group.
void addTabList(Window& window, const QString& listName, const QStringList& names)
{
    auto* bar = window.add(new QWidget);
    auto* row = new QHBoxLayout(bar);
    QList<QAbstractButton*> tabs;
    for (const QString& name : names) {
        auto* tab = new QPushButton(name, bar);
        row->addWidget(tab);
        tabs << tab;
    }
    auto* group = new KeyboardGroup(bar, Qt::Horizontal, [listName](const AppCopy&) { return listName; });
    group->setMembers(tabs, RingShape::roundedRect(4));
}

} // namespace

// Two controls of one role and name are told apart when each is in its own named tab list (a
// screen reader says the list's name on entering it), and not when they share the list or
// stand on the page; a sheet's controls are compared among themselves.
TEST(AccessibilityAuditTest, RepeatedNamesCountWithinTheirTabListOrDialog)
{
    const struct {
        const char* name;
        std::function<void(Window&)> build;
        int repeats;
    } cases[] = {
        {"a tab in each of two lists",
         [](Window& window) {
             addTabList(window, QStringLiteral("Sections"),
                        {QStringLiteral("Friends"), QStringLiteral("Today")});
             addTabList(window, QStringLiteral("Sources"),
                        {QStringLiteral("Friends"), QStringLiteral("All")});
         },
         0},
        {"two tabs in one list",
         [](Window& window) {
             addTabList(window, QStringLiteral("Sections"),
                        {QStringLiteral("Friends"), QStringLiteral("Friends")});
         },
         1},
        {"two buttons on the page",
         [](Window& window) {
             window.namedButton(QStringLiteral("Friends"));
             window.namedButton(QStringLiteral("Friends"));
         },
         1},
        {"a tab in each of two unnamed lists",
         [](Window& window) {
             addTabList(window, QString(), {QStringLiteral("Friends")});
             addTabList(window, QString(), {QStringLiteral("Friends")});
         },
         1},
    };
    for (const auto& each : cases) {
        Window window;
        each.build(window);
        window.show();
        int repeats = 0;
        for (const test::AccessibleProblem& problem : auditAccessibleTree(&window.widget)) {
            repeats += problem.problem.contains(QStringLiteral("same name")) ? 1 : 0;
        }
        EXPECT_EQ(repeats, each.repeats) << each.name;
    }

    // Inside a sheet the page's own "Close" is out of the tree, and the sheet's two are one
    // repeat within the dialog.
    Window window;
    window.namedButton(QStringLiteral("Close"));
    window.show();
    auto* card = new QWidget;
    card->setAccessibleName(QStringLiteral("Contacts"));
    auto* cardColumn = new QVBoxLayout(card);
    for (int i = 0; i < 2; ++i) {
        auto* close = new QPushButton(QStringLiteral("Close"), card);
        close->setFocusPolicy(Qt::TabFocus);
        cardColumn->addWidget(close);
    }
    SheetPresenter::present(&window.widget, card);
    const QList<test::AccessibleProblem> problems = auditAccessibleTree(&window.widget);
    ASSERT_EQ(problems.size(), 1) << describeProblems(problems).toStdString();
    EXPECT_TRUE(problems.first().path.contains(QStringLiteral("Contacts")));
}

namespace {

// The audit's report on `window`, pop-up names included.
QString auditReport(QWidget& window, AppLanguage language = AppLanguage::English)
{
    return describeProblems(auditAccessibleTree(&window, test::AuditOptions{language, {}, true}));
}

} // namespace

// Each fault the audit knows is reported, and only where it is.
TEST(AccessibilityAuditTest, ReportsEachFault)
{
    const struct {
        const char* name;
        std::function<void(Window&)> build;
        AppLanguage language;
        const char* expected; // a part of the report; empty for a pass
    } cases[] = {
        {"a named button", [](Window& w) { w.add(new QPushButton(QStringLiteral("Save"))); },
         AppLanguage::English, ""},
        {"a pop-up named by its value",
         [](Window& w) {
             auto* popup = w.add(new QComboBox);
             popup->addItems({QStringLiteral("By priority"), QStringLiteral("By due time")});
         },
         AppLanguage::English, "is named only by its value"},
        {"markup in a description",
         [](Window& w) {
             auto* button = w.add(new QPushButton(QStringLiteral("All")));
             button->setAccessibleDescription(QStringLiteral("<p>All</p>"));
         },
         AppLanguage::English, "has markup in its description"},
        {"a tool tip kept literal is heard as plain text",
         [](Window& w) {
             setPlainToolTip(w.add(new QPushButton(QStringLiteral("All"))), QStringLiteral("All"));
         },
         AppLanguage::English, ""},
        {"English in the Chinese interface",
         [](Window& w) { w.add(new QPushButton(QStringLiteral("保存 Changes"))); }, AppLanguage::Chinese,
         "says English in Chinese (Changes)"},
        {"names, keys and addresses in the Chinese interface",
         [](Window& w) {
             w.add(new QPushButton(QStringLiteral("用 Claude Code 按 Ctrl+Alt+K，见 https://example.com/a")));
         },
         AppLanguage::Chinese, ""},
        {"a text label is read",
         [](Window& w) {
             auto* label = w.add(new TextLabel);
             label->setText(QStringLiteral("Copy of the report"));
         },
         AppLanguage::Chinese, "says English in Chinese (Copy,of,the,report)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        c.build(window);
        window.show();
        const QString report = auditReport(window.widget, c.language);
        if (QLatin1String(c.expected).isEmpty()) {
            EXPECT_EQ(report.toStdString(), "");
        } else {
            EXPECT_TRUE(report.contains(QLatin1String(c.expected))) << report.toStdString();
        }
    }
}

TEST(AccessibilityAuditTest, EnglishWordsLeaveOutAllowedNamesAndOutsideTexts)
{
    const struct {
        const char* text;
        QStringList outside;
        QStringList expected;
    } cases[] = {
        {"诊断信息不会包含 API Key、token", {}, {}},
        {"Vellomark 收到 Codex 的任务", {}, {}},
        {"control plus alt plus K", {}, {"control", "plus", "alt", "plus"}},
        {"已完成 Buy milk", {"Buy milk"}, {}},
        {"已完成 Buy milk", {}, {"Buy", "milk"}},
        {"版本 1.2.3 (42)", {}, {}},
        {"Agents", {}, {"Agents"}},
        {"启用 Code Agent 监控", {}, {}},
        {"Agent not found", {}, {"Agent", "not", "found"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(englishWordsIn(QString::fromUtf8(c.text), c.outside), c.expected) << c.text;
    }
}

// One element says it has the focus: the field, not the editor around it or a scroll area's
// viewport; a closed pop-up's row gives up the focus.
TEST(AccessibilityAuditTest, OnlyTheFocusedViewSaysItHasTheFocus)
{
    Window window;
    auto* editor = window.add(new VellomarkModalTextEditor(QStringLiteral("Paste"), 80, false));
    auto* popup = window.add(new QComboBox);
    popup->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    popup->setAccessibleName(QStringLiteral("Count"));
    window.show();
    editor->setFocus();
    QList<test::AccessibleFound> focused = focusedAccessibles(&window.widget);
    ASSERT_EQ(focused.size(), 1);
    EXPECT_EQ(focused.first().iface->object(), editor->textArea());

    popup->setFocus();
    popup->showPopup();
    QApplication::processEvents();
    popup->hidePopup();
    QApplication::processEvents();
    focused = focusedAccessibles(&window.widget);
    ASSERT_EQ(focused.size(), 1);
    EXPECT_EQ(focused.first().iface->object(), popup);
}

// The modal text field: named, and Tab, Ctrl+Tab and Shift+Tab leave it without typing.
TEST(AccessibilityAuditTest, TheModalTextFieldIsNamedAndTabLeavesIt)
{
    Window window;
    auto* before = window.add(new QPushButton(QStringLiteral("Before")));
    auto* editor = window.add(new VellomarkModalTextEditor(QString(), 80, false));
    auto* after = window.add(new QPushButton(QStringLiteral("After")));
    editor->setAccessibleText(
        [](const AppCopy& copy) { return copy.pick("Text to review", "待检查的文本"); });
    window.show();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor->textArea())->text(QAccessible::Name),
              QStringLiteral("Text to review"));
    const struct {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        QWidget* lands;
    } moves[] = {
        {Qt::NoModifier, Qt::Key_Tab, after},
        {Qt::ControlModifier, Qt::Key_Tab, after},
        {Qt::ShiftModifier, Qt::Key_Backtab, before},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab, before},
    };
    for (const auto& move : moves) {
        editor->textArea()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(editor->textArea(), move.key, move.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), move.lands) << move.key << " " << move.modifiers;
        EXPECT_EQ(editor->text(), QString());
    }
}

// A question over a window is a dialog named by its question and described by its message.
TEST(AccessibilityAuditTest, AQuestionIsANamedDialog)
{
    Window window;
    window.add(new QPushButton(QStringLiteral("Ask")));
    window.show();
    auto* question = VellomarkConfirmationDialog::present(
        &window.widget, [](const AppCopy&) { return QStringLiteral("Clear all local tasks?"); },
        [](const AppCopy&) { return QStringLiteral("This removes the local task list."); },
        {[](const AppCopy&) { return QStringLiteral("Clear"); }, nullptr},
        {[](const AppCopy&) { return QStringLiteral("Cancel"); }, nullptr});
    ASSERT_NE(question, nullptr);
    const QList<test::AccessibleFound> dialogs = test::findAccessible(&window.widget, QAccessible::Dialog);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first().iface->text(QAccessible::Name), QStringLiteral("Clear all local tasks?"));
    EXPECT_EQ(dialogs.first().iface->text(QAccessible::Description),
              QStringLiteral("This removes the local task list."));
    EXPECT_EQ(auditReport(window.widget).toStdString(), "");
    question->dismiss();
}

// Qt names the view the focus returns to once the window is active again, or the menu bar
// lets go of the keyboard: a screen reader hears it once each time, though it was the view last
// told; a view named again while the focus stays on it is still not heard twice.
TEST(FocusAnnouncementTest, TheFocusIsHeardOnceWhenTheWindowIsActiveAgainOrTheMenuBarCloses)
{
    Window window;
    // A view of the kit's, as every window of the application has: it puts the kit in place
    // (alone, this test would otherwise run without it).
    ui::exposeText(window.add(new QWidget), [] { return QStringLiteral("Title"); });
    QPushButton* before = window.namedButton(QStringLiteral("Back"));
    QPushButton* button = window.namedButton(QStringLiteral("Next"));
    auto* menuBar = window.add(new QMenuBar);
    menuBar->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Quit"));
    window.show();
    QWidget elsewhere;
    elsewhere.resize(200, 100);
    before->setFocus(Qt::TabFocusReason);
    test::AccessibleEventLog log;

    button->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(log.takeFocusNames(), QStringList{QStringLiteral("Next")});
    QAccessibleEvent again(button, QAccessible::Focus);
    deliverToolkitEvent(&again);
    EXPECT_EQ(log.takeFocusNames(), QStringList()) << "told it already";

    for (int round = 0; round < 2; ++round) {
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(log.takeFocusNames(), QStringList()) << "another window is active";
        QApplication::setActiveWindow(&window.widget);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), button);
        EXPECT_EQ(log.takeFocusNames(), QStringList{QStringLiteral("Next")}) << "round " << round;
    }

    // The menu bar takes the keyboard (Alt) and gives it back (Escape, or a chosen item).
    menuBar->setFocus(Qt::MenuBarFocusReason);
    button->setFocus(Qt::MenuBarFocusReason);
    EXPECT_EQ(log.takeFocusNames(), QStringList{QStringLiteral("Next")});
    deliverToolkitEvent(&again);
    EXPECT_EQ(log.takeFocusNames(), QStringList());
}

// Qt says a name changed when it is set, changed or not: a screen reader hears a name that is
// new to it, once, and nothing of a view never shown.
TEST(AccessibleNameTest, ANameChangeIsHeardOnlyWhenTheNameIsNew)
{
    Window window;
    QPushButton* before = window.namedButton(QStringLiteral("Back"));
    QPushButton* button = window.namedButton(QStringLiteral("Next"));
    auto* label = window.add(new TextLabel(QFont(), Qt::black, 1));
    label->setText(QStringLiteral("Ready"));
    auto* hidden = new QPushButton(&window.widget);
    hidden->hide();
    auto* heardOf = new QPushButton(QStringLiteral("Monitor Codex"), &window.widget);
    heardOf->hide();
    window.show();
    before->setFocus(Qt::TabFocusReason);
    test::AccessibleEventLog log;
    const auto renamed = [&log] {
        QStringList names;
        for (const test::AccessibleEventLog::Entry& entry : log.of(QAccessible::NameChanged)) {
            names << entry.name;
        }
        log.clear();
        return names;
    };
    // As Qt tells of a name set on a view.
    const auto qtNames = [](QWidget* view, const QString& name) {
        view->setAccessibleName(name);
        QAccessibleEvent event(view, QAccessible::NameChanged);
        deliverToolkitEvent(&event);
    };

    button->setFocus(Qt::TabFocusReason);
    qtNames(button, QStringLiteral("Next"));
    EXPECT_EQ(renamed(), QStringList()) << "the focus told it";
    qtNames(button, QStringLiteral("Start Local Mode"));
    qtNames(button, QStringLiteral("Start Local Mode"));
    EXPECT_EQ(renamed(), QStringList{QStringLiteral("Start Local Mode")});
    qtNames(hidden, QStringLiteral("Claude Code"));
    EXPECT_EQ(renamed(), QStringList()) << "never shown";
    // Never shown: nothing of it is told (its switch set before its pane shows), so the reader
    // reads the name it has as it appears; from then on it keeps being told, shown or not.
    QAccessible::State checked;
    checked.checked = true;
    notifyAccessibleState(heardOf, checked);
    EXPECT_TRUE(log.entries().isEmpty());
    qtNames(heardOf, QStringLiteral("监控 Codex"));
    EXPECT_EQ(renamed(), QStringList()) << "never shown";
    heardOf->show();
    QAccessibleEvent appeared(heardOf, QAccessible::ObjectShow);
    deliverToolkitEvent(&appeared);
    heardOf->hide();
    qtNames(heardOf, QStringLiteral("Monitor Codex"));
    EXPECT_EQ(renamed(), QStringList{QStringLiteral("Monitor Codex")});
    // A reader remembers the name of a view it was told of: hidden (a pane not shown while the
    // language changes), the view is still renamed for it.
    button->hide();
    qtNames(button, QStringLiteral("开始本地模式"));
    EXPECT_EQ(renamed(), QStringList{QStringLiteral("开始本地模式")});

    label->setText(QStringLiteral("Installing"));
    label->setText(QStringLiteral("Installing"));
    label->update();
    EXPECT_EQ(renamed(), QStringList{QStringLiteral("Installing")});
}

// Qt says a description changed whenever one is set: a screen reader hears a description that is
// new to it, once. Of a view out of sight (a pane not shown, a window not open) it hears nothing
// but its going: no description, state, value or selection; a description that changed meanwhile
// is told as the view shows again. Of a group that hides it hears the group, not each view in it.
TEST(AccessibleDescriptionTest, OnlyNewDescriptionsAreHeardAndNothingOfViewsOutOfSight)
{
    Window window;
    QPushButton* shown = window.namedButton(QStringLiteral("Enable Agent monitoring"));
    auto* pane = window.add(new QWidget);
    auto* paneColumn = new QVBoxLayout(pane);
    auto* onPane = new QPushButton(QStringLiteral("Rocket"));
    paneColumn->addWidget(onPane);
    window.show();
    test::AccessibleEventLog log;
    const auto heard = [&log] {
        QStringList said;
        for (const test::AccessibleEventLog::Entry& entry : log.entries()) {
            said << QStringLiteral("%1 %2: %3")
                        .arg(static_cast<int>(entry.type), 0, 16)
                        .arg(entry.name,
                             entry.type == QAccessible::DescriptionChanged ? entry.description : QString());
        }
        log.clear();
        return said;
    };
    // As Qt tells of a description set on a view.
    const auto qtDescribes = [](QWidget* view, const QString& description) {
        view->setAccessibleDescription(description);
        QAccessibleEvent event(view, QAccessible::DescriptionChanged);
        deliverToolkitEvent(&event);
    };
    const auto qtTellsOf = [](QWidget* view, QAccessible::Event type) {
        QAccessibleEvent event(view, type);
        deliverToolkitEvent(&event);
    };
    const QString described = QString::number(QAccessible::DescriptionChanged, 16);

    const QString firstLine = QStringLiteral("Authorize and install at least one provider below first.");
    qtDescribes(shown, firstLine);
    qtDescribes(shown, firstLine);
    qtDescribes(shown, firstLine);
    EXPECT_EQ(heard(), QStringList{described + QStringLiteral(" Enable Agent monitoring: ") + firstLine});
    qtDescribes(shown, QStringLiteral("Claude Code is monitored."));
    EXPECT_EQ(heard().size(), 1);

    // The pane out of sight: nothing of the view on it.
    qtTellsOf(onPane, QAccessible::ObjectShow);
    log.clear();
    pane->hide();
    qtTellsOf(onPane, QAccessible::ObjectHide);
    qtTellsOf(pane, QAccessible::ObjectHide);
    EXPECT_EQ(heard(), QStringList{QString::number(QAccessible::ObjectHide, 16) + QStringLiteral(" : ")})
        << "the pane, not the button in it";
    const QString notYet = QStringLiteral("Not available yet.");
    qtDescribes(onPane, notYet);
    QAccessible::State disabled;
    disabled.disabled = true;
    notifyAccessibleState(onPane, disabled);
    notifyAccessibleValue(onPane);
    notifyAccessibleSelection(onPane, true);
    EXPECT_EQ(heard(), QStringList());
    // Shown again: the description it has now, before the view.
    pane->show();
    qtTellsOf(onPane, QAccessible::ObjectShow);
    EXPECT_EQ(heard(),
              (QStringList{described + QStringLiteral(" Rocket: ") + notYet,
                           QString::number(QAccessible::ObjectShow, 16) + QStringLiteral(" Rocket: ")}));
    qtDescribes(onPane, notYet);
    EXPECT_EQ(heard(), QStringList());

    // A window not open is out of sight too.
    window.widget.hide();
    qtDescribes(shown, QStringLiteral("Codex is monitored."));
    EXPECT_EQ(heard(), QStringList());
}

// A hidden view (a button its row does not offer now) is not in the tree a screen reader
// reads, until it shows again.
TEST(AccessibleTreeTest, HiddenViewsAreLeftOutOfTheTree)
{
    Window window;
    window.namedButton(QStringLiteral("Uninstall Claude Code"));
    QPushButton* offered = window.namedButton(QStringLiteral("Install Claude Code"));
    auto* group = window.add(new QWidget);
    exposeText(
        group, [] { return QStringLiteral("Claude Code"); }, QAccessible::Grouping);
    auto* inGroup = new QPushButton(QStringLiteral("Repair"), group);
    window.show();
    const auto found = [&window](const QString& name) {
        return test::findAccessible(&window.widget, QAccessible::Button, name).size();
    };
    EXPECT_EQ(found(QStringLiteral("Install Claude Code")), 1);
    EXPECT_EQ(found(QStringLiteral("Repair")), 1);
    offered->hide();
    inGroup->hide();
    EXPECT_EQ(found(QStringLiteral("Install Claude Code")), 0);
    EXPECT_EQ(found(QStringLiteral("Repair")), 0);
    EXPECT_EQ(found(QStringLiteral("Uninstall Claude Code")), 1);
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&window.widget);
    for (int i = 0; i < host->childCount(); ++i) {
        EXPECT_EQ(host->indexOfChild(host->child(i)), i);
    }
    offered->show();
    EXPECT_EQ(found(QStringLiteral("Install Claude Code")), 1);
}

// An action's name always says its target, even when the action's words hold the target's.
TEST(AccessibleNameTest, AnActionAlwaysNamesItsTarget)
{
    EXPECT_EQ(actionOn(QStringLiteral("Authorize & Install"), QStringLiteral("Claude Code")),
              QStringLiteral("Authorize & Install Claude Code"));
    EXPECT_EQ(actionOn(QStringLiteral("Delete"), QStringLiteral("e")), QStringLiteral("Delete e"));
    EXPECT_EQ(actionOn(QStringLiteral("Edit"), QStringLiteral("Edit")), QStringLiteral("Edit Edit"));
    EXPECT_EQ(actionOn(QString::fromUtf8("删除"), QString::fromUtf8("删")), QString::fromUtf8("删除 删"));
    EXPECT_EQ(actionOn(QStringLiteral("Edit"), QString()), QStringLiteral("Edit"));
}

// A screen reader hears a tab chosen from a selection event on the tab (and on the one let go),
// once per change; a segment picked is the element whose checked state changes, not its group.
TEST(SelectionAnnouncementTest, ATabChosenIsASelectionAndASegmentPickedIsChecked)
{
    Window window;
    auto* bar = window.add(new QWidget);
    auto* row = new QHBoxLayout(bar);
    QList<QAbstractButton*> tabs;
    for (const QString& name : {QStringLiteral("General"), QStringLiteral("Agents")}) {
        auto* tab = new QPushButton(name, bar);
        row->addWidget(tab);
        tabs << tab;
    }
    int selected = 0;
    auto* group = new KeyboardGroup(bar, Qt::Horizontal,
                                    [](const AppCopy& copy) { return copy.pick("Panes", "面板"); });
    group->setMembers(tabs, RingShape::roundedRect(4));
    group->setSelection([&](const QAbstractButton* tab) { return tabs.indexOf(tab) == selected; });
    auto* control = window.add(new PrioritySegmentedControl({}, LanguageSource::shared()));
    control->setPriority(TodoTaskPriority::High);
    window.show();
    test::AccessibleEventLog log;
    const auto selections = [&log] {
        QStringList said;
        for (const test::AccessibleEventLog::Entry& entry : log.entries()) {
            if (entry.type == QAccessible::SelectionAdd || entry.type == QAccessible::SelectionRemove) {
                said << QStringLiteral("%1 %2").arg(entry.type == QAccessible::SelectionAdd ? "+" : "-",
                                                    entry.name);
            }
        }
        return said;
    };

    selected = 1;
    group->selectionChanged();
    EXPECT_EQ(selections(), QStringList({QStringLiteral("- General"), QStringLiteral("+ Agents")}));
    log.clear();
    group->selectionChanged();
    EXPECT_EQ(selections(), QStringList()) << "nothing changed";

    control->setPriority(TodoTaskPriority::Low);
    QStringList checked;
    for (const test::AccessibleEventLog::Entry& entry : log.of(QAccessible::StateChanged)) {
        if (entry.role != QAccessible::PageTab) {
            checked << QStringLiteral("%1 %2").arg(static_cast<int>(entry.role)).arg(entry.name);
        }
    }
    EXPECT_EQ(checked,
              QStringList({QStringLiteral("%1 High").arg(static_cast<int>(QAccessible::RadioButton)),
                           QStringLiteral("%1 Low").arg(static_cast<int>(QAccessible::RadioButton))}));
}

// A pop-up box is named after what it sets and its value is the option shown, not a description;
// the list it drops down is named after it, open or closed, and scroll bars say which way they
// scroll, in the interface language.
TEST(AccessibleNameTest, PopupListsAndScrollBarsAreNamed)
{
    Window window;
    // Any view of the kit puts the kit in place, as the application's first one does.
    window.add(new TextLabel(QFont(), Qt::black, 1))->setText(QStringLiteral("Tasks"));
    auto* sort = window.add(new QComboBox);
    sort->addItems({QStringLiteral("By priority"), QStringLiteral("By due time")});
    sort->setAccessibleName(QStringLiteral("Sort"));
    namePopupByWhatItSets(sort);
    sort->setCurrentIndex(1);
    auto* area = window.add(new QScrollArea);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    window.show();

    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(sort);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Sort"));
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("By due time"));
    EXPECT_EQ(box->text(QAccessible::Description), QString());
    ASSERT_EQ(box->childCount(), 1);
    EXPECT_EQ(box->child(0)->text(QAccessible::Name), QStringLiteral("Sort"));

    QScrollBar* bar = area->verticalScrollBar();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name),
              QStringLiteral("Vertical scroll bar"));
    LanguageSource::shared().setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name),
              QString::fromUtf8("垂直滚动条"));
    LanguageSource::shared().setLanguage(AppLanguage::English);
}
