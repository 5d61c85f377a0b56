#include "UI/LanguageSource.h"
#include "UI/PrioritySegmentedControl.h"
#include "UI/WheelScrollsPage.h"
#include "support/WheelDelivery.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace vellomark;

namespace {

// A scrolling page, taller than its window, with one control in its upper part.
struct ScrollingPage {
    explicit ScrollingPage(QWidget* control)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(control);
        column->addSpacing(2000);
        page.setWidget(content);
        page.setWidgetResizable(true);
        page.resize(400, 300);
        page.show();
        QApplication::setActiveWindow(&page);
        QApplication::processEvents();
        // Activating the window hands the focus to its first control; the pointer user has
        // not clicked anything yet.
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
    }

    int offset() const { return page.verticalScrollBar()->value(); }

    QScrollArea page;
};

struct ControlCase {
    const char* name;
    std::function<QWidget*()> make;
    std::function<QString(QWidget*)> value;
    // Whether a focused control chooses with the wheel (a painted control never does).
    bool choosesWhenFocused;
};

template <typename Control> QWidget* guarded(Control* control)
{
    ui::wheelScrollsPage(control);
    return control;
}

const QDateTime kStart(QDate(2026, 5, 6), QTime(10, 30));

std::vector<ControlCase> controlCases()
{
    return {
        {"combo box",
         [] {
             auto* combo = new QComboBox;
             combo->addItems({"One", "Two", "Three"});
             return guarded(combo);
         },
         [](QWidget* w) { return QString::number(static_cast<QComboBox*>(w)->currentIndex()); }, true},
        {"date field",
         [] {
             auto* edit = new QDateEdit(kStart.date());
             return guarded(edit);
         },
         [](QWidget* w) { return static_cast<QDateEdit*>(w)->date().toString(Qt::ISODate); }, true},
        {"time field",
         [] {
             auto* edit = new QTimeEdit(kStart.time());
             edit->setDisplayFormat(QStringLiteral("HH:mm"));
             return guarded(edit);
         },
         [](QWidget* w) { return static_cast<QTimeEdit*>(w)->time().toString(); }, true},
        {"date and time field",
         [] {
             auto* edit = new QDateTimeEdit(kStart);
             edit->setCalendarPopup(true);
             return guarded(edit);
         },
         [](QWidget* w) { return static_cast<QDateTimeEdit*>(w)->dateTime().toString(Qt::ISODate); }, true},
        {"stepper",
         [] {
             auto* spin = new QSpinBox;
             spin->setValue(5);
             return guarded(spin);
         },
         [](QWidget* w) { return QString::number(static_cast<QSpinBox*>(w)->value()); }, true},
        {"priority segments",
         [] {
             return new ui::PrioritySegmentedControl(ui::PrioritySegmentedControl::Style{},
                                                     ui::LanguageSource::shared());
         },
         [](QWidget* w) { return toRaw(static_cast<ui::PrioritySegmentedControl*>(w)->priority()); }, false},
    };
}

TEST(WheelScrollsPageTest, WithoutFocusTheWheelScrollsThePageAndChoosesNothing)
{
    for (const ControlCase& entry : controlCases()) {
        SCOPED_TRACE(entry.name);
        QWidget* control = entry.make();
        ScrollingPage host(control);
        ASSERT_TRUE(ui::wheelScrollsPageApplied(control));
        const QString before = entry.value(control);

        for (int turn = 0; turn < 3; ++turn) {
            test::turnWheel(control);
        }
        EXPECT_EQ(entry.value(control), before);
        EXPECT_FALSE(control->hasFocus()) << "the wheel gives no focus";
        EXPECT_GT(host.offset(), 0) << "the page scrolled";

        const int offset = host.offset();
        test::turnWheel(control, 1);
        EXPECT_LT(host.offset(), offset) << "and back up";
        EXPECT_EQ(entry.value(control), before);
    }
}

TEST(WheelScrollsPageTest, WithFocusTheControlKeepsTheWheel)
{
    for (const ControlCase& entry : controlCases()) {
        if (!entry.choosesWhenFocused) {
            continue;
        }
        SCOPED_TRACE(entry.name);
        QWidget* control = entry.make();
        ScrollingPage host(control);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        const QString before = entry.value(control);

        test::turnWheel(control);
        EXPECT_NE(entry.value(control), before) << "the focused control chose";
        EXPECT_EQ(host.offset(), 0) << "and the page stayed";
    }
}

TEST(WheelScrollsPageTest, ApplyingTwiceInstallsOneFilterAndKeepsTabFocus)
{
    QComboBox combo;
    ASSERT_EQ(combo.focusPolicy(), Qt::WheelFocus);
    const qsizetype children = combo.children().size();
    ui::wheelScrollsPage(&combo);
    ui::wheelScrollsPage(&combo);
    EXPECT_EQ(combo.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(combo.children().size(), children + 1);
    ui::wheelScrollsPage(nullptr);
}

} // namespace
