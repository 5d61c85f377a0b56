/*
 * Pins the colours of the two themes to a table of expected components. One table drives three of
 * the tests, which read every entry normally, twice in a row, and under a changed application
 * palette. The last test paints two of the colours over a known one to check how much shows
 * through.
 */
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"
#include "support/ColorAssertions.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <functional>

using namespace vellomark;

namespace {

struct Entry {
    const char* name;
    // Holds the accessor rather than a colour, so the theme is read again at each call. That is
    // what lets the palette test notice a colour that follows the desktop.
    std::function<const QColor&()> read;
    double red;
    double green;
    double blue;
    double alpha;
};

// Components run from 0 to 1. A new row is picked up by all the loops below without further
// changes.
const Entry kEntries[] = {
    {"VellomarkTheme.appBackground", VellomarkTheme::appBackground, 0.97, 0.98, 0.98, 1},
    {"VellomarkTheme.primaryText", VellomarkTheme::primaryText, 0.13, 0.14, 0.16, 1},
    {"VellomarkTheme.secondaryText", VellomarkTheme::secondaryText, 0.48, 0.51, 0.56, 1},
    {"VellomarkTheme.rowBackground", VellomarkTheme::rowBackground, 1, 1, 1, 0.86},
    {"VellomarkTheme.rowStroke", VellomarkTheme::rowStroke, 0, 0, 0, 0.045},
    {"VellomarkTheme.accent", VellomarkTheme::accent, 0.18, 0.42, 1.0, 1},
    {"VellomarkTheme.danger", VellomarkTheme::danger, 0.96, 0.15, 0.18, 1},
    {"VellomarkTheme.warning", VellomarkTheme::warning, 0.84, 0.35, 0.04, 1},
    {"VellomarkModalTheme.surface", VellomarkModalTheme::surface, 1, 1, 1, 1},
    {"VellomarkModalTheme.contentBackground", VellomarkModalTheme::contentBackground, 0.987, 0.99, 0.996, 1},
    {"VellomarkModalTheme.footerBackground", VellomarkModalTheme::footerBackground, 0.99, 0.992, 0.997, 1},
    {"VellomarkModalTheme.floatingHairline", VellomarkModalTheme::floatingHairline, 0.56, 0.6, 0.68, 1},
    {"VellomarkModalTheme.floatingAmbientShadow", VellomarkModalTheme::floatingAmbientShadow, 0.25, 0.29,
     0.36, 1},
    {"VellomarkModalTheme.floatingKeyShadow", VellomarkModalTheme::floatingKeyShadow, 0.1, 0.12, 0.16, 1},
    {"VellomarkModalTheme.controlBackground", VellomarkModalTheme::controlBackground, 0.955, 0.965, 0.982, 1},
    {"VellomarkModalTheme.controlStroke", VellomarkModalTheme::controlStroke, 0, 0, 0, 0.06},
    {"VellomarkModalTheme.elevatedStroke", VellomarkModalTheme::elevatedStroke, 0, 0, 0, 0.07},
};

void expectValue(const Entry& entry)
{
    // The name is added to the message because the failing line is the same for all rows.
    EXPECT_TRUE(test::colorIs(entry.read(), entry.red, entry.green, entry.blue, entry.alpha)) << entry.name;
}

} // namespace

TEST(PaletteTest, EveryEntryHasItsValue)
{
    for (const Entry& entry : kEntries) {
        expectValue(entry);
    }
}

TEST(PaletteTest, AnEntryReadTwiceIsTheSameColour)
{
    for (const Entry& entry : kEntries) {
        // Compares addresses: both reads must refer to one stored object, not to two equal ones.
        EXPECT_EQ(&entry.read(), &entry.read()) << entry.name;
        EXPECT_EQ(entry.read(), entry.read()) << entry.name;
    }
}

TEST(PaletteTest, DarkDesktopPaletteChangesNothing)
{
    const QPalette saved = QApplication::palette();
    // This constructor derives the other roles from the one colour, which makes the palette dark
    // throughout. The highlight is set apart to catch an accent taken from the desktop.
    QPalette dark(QColor(32, 32, 32));
    dark.setColor(QPalette::Highlight, QColor(255, 0, 128));
    QApplication::setPalette(dark);
    for (const Entry& entry : kEntries) {
        expectValue(entry);
    }
    QApplication::setPalette(saved);
}

TEST(PaletteTest, RowBackgroundLetsFourteenPercentThroughAndSurfaceNone)
{
    // Both painted colours are white, so a channel becomes under * through + (1 - through). For
    // red under the row background that is 200 * 0.14 + 255 * 0.86 = 247.3 of 255; the surface
    // gives a full 255.
    const QColor under(200, 40, 80);
    for (const auto& [color, through] :
         {std::pair{VellomarkTheme::rowBackground(), 0.14}, std::pair{VellomarkModalTheme::surface(), 0.0}}) {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(under);
        QPainter painter(&image);
        painter.fillRect(image.rect(), color);
        painter.end();
        const QColor result = image.pixelColor(0, 0);
        // One and a half steps of 255 leave room for rounding in the premultiplied 8-bit image.
        EXPECT_NEAR(result.redF(), under.redF() * through + (1 - through), 1.5 / 255);
        EXPECT_NEAR(result.greenF(), under.greenF() * through + (1 - through), 1.5 / 255);
    }
}
