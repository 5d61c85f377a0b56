/*
 * Builds XSETTINGS data byte by byte for xsettingsInteger, then has the same kind of data read
 * back from a live X server through xsettingsEnableAnimations. The parser test needs no server: it
 * passes intact lists in both byte orders and damaged copies of a good one, and expects an empty
 * optional when the integer cannot be reached. The server test publishes lists one after another
 * on its own Xvfb display and asks again after each.
 */
#include "Platform/DesktopMotionPreference.h"
#include "Platform/XSettings.h"
#include "support/XvfbSession.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::xsettingsList;

// A list with one setting of each kind before the integer, as GNOME's manager writes it.
QByteArray mixedList(bool bigEndian)
{
    QByteArray data;
    // Writes the low byte first or last as the list's byte order demands: 13 becomes 0d 00 in
    // little-endian and 00 0d in big-endian.
    auto card16 = [&](quint16 value) {
        const char bytes[] = {char(value & 0xff), char(value >> 8)};
        data.append(bigEndian ? bytes[1] : bytes[0]).append(bigEndian ? bytes[0] : bytes[1]);
    };
    auto card32 = [&](quint32 value) {
        for (int i = 0; i < 4; ++i) {
            data.append(char((value >> (8 * (bigEndian ? 3 - i : i))) & 0xff));
        }
    };
    // The header takes 12 bytes: the byte order with three unused bytes, a serial, and the number
    // of settings. That number has to match the settings appended below.
    data.append(char(bigEndian ? 1 : 0)).append(3, '\0');
    card32(7);
    card32(3);
    // String "Net/ThemeName" = "Adwaita".
    data.append(char(1)).append('\0');
    card16(13);
    // Names are padded to a multiple of four bytes, so 13 bytes take 3 more and the 9 of the
    // colour's name take 3, while the 20 of the integer's name take none.
    data.append("Net/ThemeName").append(3, '\0');
    card32(0);
    card32(7);
    data.append("Adwaita").append('\0');
    // Colour "Gtk/Color".
    data.append(char(2)).append('\0');
    card16(9);
    data.append("Gtk/Color").append(3, '\0');
    card32(0);
    // A colour value is 8 bytes long. The filler is not zero, so a parser that stops here by
    // mistake does not find the 0 the test expects.
    data.append(8, '\x7f');
    // Integer "Gtk/EnableAnimations" = 0.
    data.append('\0').append('\0');
    card16(20);
    data.append("Gtk/EnableAnimations");
    card32(0);
    card32(0);
    return data;
}

TEST(XSettingsTest, ReadsAnIntegerAmongOtherSettingsAndRefusesBrokenLists)
{
    EXPECT_EQ(xsettingsInteger(xsettingsList({{"Gtk/EnableAnimations", 1}}), "Gtk/EnableAnimations"), 1);
    EXPECT_EQ(xsettingsInteger(xsettingsList({{"Net/DoubleClickTime", 400}, {"Gtk/EnableAnimations", 0}}),
                               "Gtk/EnableAnimations"),
              0);
    EXPECT_EQ(xsettingsInteger(mixedList(false), "Gtk/EnableAnimations"), 0);
    EXPECT_EQ(xsettingsInteger(mixedList(true), "Gtk/EnableAnimations"), 0);

    const QByteArray good = xsettingsList({{"Net/DoubleClickTime", 400}, {"Gtk/EnableAnimations", 0}});
    QByteArray manySettings = good;
    manySettings[8] = '\xff'; // claims 255 settings, holds 2
    QByteArray wrongOrder = good;
    wrongOrder[0] = 7;
    QByteArray longName = good;
    longName[14] = '\xff'; // the first name claims 255 bytes
    QByteArray unknownType = good;
    // Byte 12 follows the header and is the first setting's type. The length of a value depends on
    // its type, so the parser cannot step over this one to reach the integer.
    unknownType[12] = 9;
    for (const auto& [name, list] : std::vector<std::pair<const char*, QByteArray>>{
             {"empty", QByteArray()},
             {"header only", good.left(12)},
             {"cut in the first setting", good.left(20)},
             {"cut before the value", good.left(good.size() - 2)},
             {"more settings claimed than held", manySettings},
             {"unknown byte order", wrongOrder},
             {"name past the end", longName},
             {"unknown type", unknownType},
         }) {
        SCOPED_TRACE(name);
        const std::optional<qint32> value = xsettingsInteger(list, "Gtk/EnableAnimations");
        if (list == manySettings) {
            // The value is read before the list runs out.
            EXPECT_EQ(value, 0);
        } else {
            EXPECT_EQ(value, std::nullopt);
        }
    }
    EXPECT_EQ(xsettingsInteger(good, "Gtk/Other"), std::nullopt);
    EXPECT_EQ(xsettingsInteger(mixedList(false), "Net/ThemeName"), std::nullopt) << "a string is no integer";
}

// The value as a settings manager publishes it on a real X server, changed while read.
TEST(XSettingsTest, FollowsTheSettingsManagerOnTheXServer)
{
    test::XvfbSession server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    xcb_connection_t* connection = xcb_connect(server.display().toLocal8Bit().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));

    EXPECT_EQ(xsettingsEnableAnimations(connection, 0), std::nullopt) << "no manager";
    ASSERT_TRUE(server.publishXSettings(xsettingsList({{"Net/DoubleClickTime", 400}})));
    EXPECT_EQ(xsettingsEnableAnimations(connection, 0), std::nullopt) << "a manager without the value";
    // Going back to 0 after 1 shows that each call reads the property anew; a remembered answer
    // would fail.
    for (const auto& [published, enabled] :
         std::vector<std::pair<qint32, bool>>{{0, false}, {1, true}, {0, false}}) {
        ASSERT_TRUE(server.publishXSettings(xsettingsList({{"Gtk/EnableAnimations", published}})));
        EXPECT_EQ(xsettingsEnableAnimations(connection, 0), enabled) << published;
    }
    EXPECT_EQ(xsettingsEnableAnimations(connection, 1), std::nullopt) << "no second screen";
    xcb_disconnect(connection);
}

} // namespace
} // namespace vellomark
