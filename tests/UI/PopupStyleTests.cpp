#include "UI/PopupStyles.h"

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

// A menu styled when it first opens opens exactly as one styled when it was made: its size
// is measured with the style, and it draws the same.
TEST(PopupStylesTest, AMenuStyledWhenFirstShownOpensAsOneStyledAtOnce)
{
    QMenu atOnce;
    QMenu later;
    for (QMenu* menu : {&atOnce, &later}) {
        menu->addAction(QStringLiteral("Open Vellomark"));
        menu->addSeparator();
        menu->addAction(QStringLiteral("Quit"));
    }
    ui::applyMenuStyle(&atOnce);
    ui::applyMenuStyleWhenFirstShown(&later);
    EXPECT_TRUE(later.styleSheet().isEmpty()) << "nothing set up before it opens";

    for (QMenu* menu : {&atOnce, &later}) {
        menu->popup(QPoint(40, 40));
        ASSERT_TRUE(menu->isVisible());
    }
    EXPECT_EQ(later.styleSheet(), atOnce.styleSheet());
    EXPECT_EQ(later.size(), atOnce.size());
    EXPECT_EQ(later.grab().toImage(), atOnce.grab().toImage());
    atOnce.hide();
    later.hide();

    later.popup(QPoint(40, 40));
    EXPECT_EQ(later.styleSheet(), atOnce.styleSheet()) << "and again when opened again";
    later.hide();
}

} // namespace
