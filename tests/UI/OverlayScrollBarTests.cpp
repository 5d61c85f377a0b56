#include "UI/OverlayScrollBar.h"
#include "support/WheelDelivery.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

// A content column that counts the widths it is laid out at.
class CountingContent : public QWidget {
public:
    CountingContent()
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 14, 0);
        filler = new QWidget(this);
        filler->setFixedHeight(100);
        column->addWidget(filler);
    }

    QWidget* filler;
    QList<int> widths;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        if (event->size().width() != event->oldSize().width()) {
            widths.append(event->size().width());
        }
        QWidget::resizeEvent(event);
    }
};

// Layout requests travel up one level per round of posted events.
void settle()
{
    for (int round = 0; round < 4; ++round) {
        QApplication::processEvents();
    }
}

struct OverlayPage {
    OverlayPage()
    {
        content = new CountingContent;
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidget(content);
        bar = ui::OverlayScrollBar::install(&area);
        area.resize(400, 300);
        area.show();
        settle();
    }

    void setContentHeight(int height)
    {
        content->filler->setFixedHeight(height);
        settle();
    }

    QScrollArea area;
    CountingContent* content;
    QScrollBar* bar;
};

// The bar comes and goes over the content's right margin: the content is laid out at the
// area's whole width once, whether the page scrolls or not.
TEST(OverlayScrollBarTest, ComingAndGoingLeavesTheContentsWidthAlone)
{
    OverlayPage page;
    ASSERT_NE(page.bar, nullptr);
    EXPECT_FALSE(page.bar->isVisible());
    EXPECT_EQ(page.area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    page.setContentHeight(2000);
    ASSERT_TRUE(page.bar->isVisible());
    EXPECT_EQ(page.bar->geometry().right(), page.area.rect().right());
    EXPECT_LE(page.bar->width(), 14) << "within the content's right margin";
    EXPECT_EQ(page.bar->maximum(), page.area.verticalScrollBar()->maximum());
    EXPECT_EQ(page.bar->pageStep(), page.area.viewport()->height());

    page.area.resize(500, 250);
    settle();
    EXPECT_EQ(page.bar->geometry().right(), page.area.rect().right());
    EXPECT_EQ(page.bar->height(), 250);

    page.setContentHeight(50);
    EXPECT_FALSE(page.bar->isVisible());
    EXPECT_EQ(page.content->widths, (QList<int>{400, 500})) << "laid out at the area's width only";
}

// The wheel and the keyboard move the area's own (hidden) bar; this one follows, and dragging
// it scrolls the content. A shrinking page leaves the two at one place.
TEST(OverlayScrollBarTest, MirrorsTheAreasPositionAndMovesIt)
{
    OverlayPage page;
    page.setContentHeight(2000);
    QScrollBar* own = page.area.verticalScrollBar();

    test::turnWheel(page.area.viewport(), -2);
    ASSERT_GT(own->value(), 0);
    EXPECT_EQ(page.bar->value(), own->value());

    page.bar->setValue(700);
    EXPECT_EQ(own->value(), 700);
    EXPECT_EQ(page.content->y(), -700);

    page.bar->setValue(page.bar->maximum());
    page.setContentHeight(600);
    EXPECT_EQ(own->value(), own->maximum());
    EXPECT_EQ(page.bar->value(), own->value());
    EXPECT_EQ(page.bar->maximum(), own->maximum());
}

} // namespace
