#include "Platform/DesktopApplications.h"
#include "Platform/MotionPreference.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

class DesktopSettingsTest : public test::IsolatedHomeTest {
protected:
    void write(const QString& relativePath, const QByteArray& contents)
    {
        const QString path = home().path() + QLatin1Char('/') + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
};

TEST_F(DesktopSettingsTest, ReducedMotionFollowsTheGtkAnimationSetting)
{
    EXPECT_FALSE(desktopPrefersReducedMotion());
    for (const auto& [value, reduced] : std::vector<std::pair<QByteArray, bool>>{{"false", true},
                                                                                 {"0", true},
                                                                                 {" FALSE ", true},
                                                                                 {"true", false},
                                                                                 {"1", false},
                                                                                 {"garbage", false}}) {
        write(QStringLiteral(".config/gtk-3.0/settings.ini"),
              "[Settings]\ngtk-enable-animations=" + value + "\n");
        EXPECT_EQ(desktopPrefersReducedMotion(), reduced) << value.toStdString();
    }
}

TEST_F(DesktopSettingsTest, DesktopEntriesAreFoundByIdAndGiveTheirIcon)
{
    write(QStringLiteral(".local/share/applications/cursor.desktop"),
          "[Other Group]\nIcon=wrong\n[Desktop Entry]\nName=Cursor\nIconic=nope\nIcon = cursor-icon\n");
    const auto entry = findDesktopEntry(QStringLiteral("cursor"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(desktopEntryIcon(*entry), QStringLiteral("cursor-icon"));
    EXPECT_FALSE(findDesktopEntry(QStringLiteral("Cursor-missing")));
    // Ids never reach outside the applications folders.
    EXPECT_FALSE(findDesktopEntry(QStringLiteral("../applications/cursor")));
    EXPECT_FALSE(findDesktopEntry(QString()));
    EXPECT_EQ(desktopEntryIcon(home().path() + QStringLiteral("/missing.desktop")), QString());
}

} // namespace
} // namespace vellomark
