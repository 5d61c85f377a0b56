/*
 * Checks how the desktop's settings files and application entries are turned into answers. The
 * tests put files below an isolated home, mostly with `write`, and then call the readers, which
 * look them up again on every call. The animation readers give an optional, where nothing means
 * that the desktop does not say, and `reducedMotionFrom` folds such answers into one yes or no.
 * Asking before a file exists comes first in a test, since the files stay in the home until the
 * test ends.
 */
#include "Platform/DesktopApplications.h"
#include "Platform/GnomeInterfaceSettings.h"
#include "Platform/MotionPreference.h"
#include "support/FifoInPlace.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace vellomark {
namespace {

class DesktopSettingsTest : public test::IsolatedHomeTest {
protected:
    // Replaces the whole file, since WriteOnly truncates, so the cases of a loop do not add up.
    // The QFile closes at the end of the scope, which puts the bytes on disk before a reader
    // looks. A failed ASSERT leaves only this helper: the calling test goes on.
    void write(const QString& relativePath, const QByteArray& contents)
    {
        const QString path = home().path() + QLatin1Char('/') + relativePath;
        // Opening a file for writing does not create its folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
};

TEST_F(DesktopSettingsTest, ReducedMotionFollowsTheGtkAnimationSetting)
{
    // A missing file must give no answer, which is not the same as animations being on.
    EXPECT_EQ(gtkSettingsEnableAnimations(), std::nullopt);
    for (const auto& [value, reduced] : std::vector<std::pair<QByteArray, bool>>{{"false", true},
                                                                                 {"0", true},
                                                                                 {" FALSE ", true},
                                                                                 {"true", false},
                                                                                 {"1", false},
                                                                                 {"garbage", false}}) {
        // The value goes in as it stands, so " FALSE " also tests that spaces and letter case do
        // not matter.
        write(QStringLiteral(".config/gtk-3.0/settings.ini"),
              "[Settings]\ngtk-enable-animations=" + value + "\n");
        // Reduced is false both for "on" and for no answer, so the "garbage" row does not tell
        // which of the two the reader gave.
        EXPECT_EQ(reducedMotionFrom({gtkSettingsEnableAnimations()}), reduced) << value.toStdString();
    }
}

TEST_F(DesktopSettingsTest, ReducedMotionFollowsKdeAnimationSpeed)
{
    // The system's configuration folders are this machine's: none of them takes part.
    test::ScopedEnvironment environment;
    environment.set("XDG_CONFIG_DIRS", home().path() + QStringLiteral("/system-config"));
    EXPECT_EQ(kdeEnablesAnimations(), std::nullopt);
    // A factor of 0 means off and a positive one, such as 0.5, means on. A negative factor, a word
    // or a missing key gives no answer. In the third row the key stands in the second group,
    // behind another key.
    for (const auto& [contents, enabled] : std::vector<std::pair<QByteArray, std::optional<bool>>>{
             {"[KDE]\nAnimationDurationFactor=0\n", false},
             {"[KDE]\nAnimationDurationFactor=0.5\n", true},
             {"[General]\nColorScheme=BreezeDark\n[KDE]\nSingleClick=false\nAnimationDurationFactor=1\n",
              true},
             {"[KDE]\nAnimationDurationFactor=-1\n", std::nullopt},
             {"[KDE]\nAnimationDurationFactor=slow\n", std::nullopt},
             {"[KDE]\nSingleClick=false\n", std::nullopt}}) {
        write(QStringLiteral(".config/kdeglobals"), contents);
        EXPECT_EQ(kdeEnablesAnimations(), enabled) << contents.constData();
    }
}

// One "off" decides, wherever it stands in the list. Missing answers count neither way, so an
// empty list reduces nothing.
TEST_F(DesktopSettingsTest, ReducedMotionWhenAnyDesktopTurnsAnimationsOff)
{
    EXPECT_FALSE(reducedMotionFrom({}));
    EXPECT_FALSE(reducedMotionFrom({std::nullopt, true, std::nullopt}));
    EXPECT_TRUE(reducedMotionFrom({true, std::nullopt, false}));
}

// GNOME's switch through GSettings, over a compiled copy of its schema and a key file as the
// settings store.
TEST_F(DesktopSettingsTest, ReducedMotionFollowsGnomesEnableAnimations)
{
    const QString schemas = home().path() + QStringLiteral("/schemas");
    const QString keyFile = home().path() + QStringLiteral("/settings.keyfile");
    // Must run before the schema is written below.
    EXPECT_EQ(gnomeEnablesAnimations(schemas.toStdString(), keyFile.toStdString()), std::nullopt)
        << "no schema, no answer";

    write(QStringLiteral("schemas/org.gnome.desktop.interface.gschema.xml"),
          "<schemalist><schema id='org.gnome.desktop.interface' path='/org/gnome/desktop/interface/'>"
          "<key name='enable-animations' type='b'><default>true</default></key>"
          "</schema></schemalist>");
    // GSettings reads the compiled schemas, not the XML. `execute` gives a negative number when
    // the tool cannot be started, so a machine without it fails here and not at the expectations
    // below.
    ASSERT_EQ(QProcess::execute(QStringLiteral("glib-compile-schemas"), {schemas}), 0);
    // The key file does not exist yet, so the value comes from the schema.
    EXPECT_EQ(gnomeEnablesAnimations(schemas.toStdString(), keyFile.toStdString()), true) << "the default";
    // The group is the schema's path without its outer slashes.
    write(QStringLiteral("settings.keyfile"), "[org/gnome/desktop/interface]\nenable-animations=false\n");
    EXPECT_EQ(gnomeEnablesAnimations(schemas.toStdString(), keyFile.toStdString()), false);
    write(QStringLiteral("settings.keyfile"), "[org/gnome/desktop/interface]\nenable-animations=true\n");
    // The same two paths gave false just before: an answer remembered from the earlier call would
    // fail here.
    EXPECT_EQ(gnomeEnablesAnimations(schemas.toStdString(), keyFile.toStdString()), true);
}

TEST_F(DesktopSettingsTest, DesktopEntriesAreFoundByIdAndGiveTheirIcon)
{
    // Two decoys stand before the right line: an Icon key in another group, and Iconic, which only
    // begins like the key. The spaces around the last equals sign must not end up in the icon's
    // name.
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

// The desktop's files are read on the window's thread: a FIFO in the place of one is never
// waited on, and says nothing.
TEST_F(DesktopSettingsTest, AFifoInPlaceOfADesktopFileIsNeverWaitedOn)
{
    test::ScopedEnvironment environment;
    environment.set("XDG_CONFIG_DIRS", home().path() + QStringLiteral("/system-config"));
    // The expected answers are those for a missing file.
    const struct {
        const char* file;
        std::function<void()> read;
    } cases[] = {
        {".config/gtk-3.0/settings.ini", [] { EXPECT_EQ(gtkSettingsEnableAnimations(), std::nullopt); }},
        {".config/kdeglobals", [] { EXPECT_EQ(kdeEnablesAnimations(), std::nullopt); }},
        {".local/share/applications/cursor.desktop",
         [this] {
             EXPECT_EQ(desktopEntryIcon(home().path() +
                                        QStringLiteral("/.local/share/applications/cursor.desktop")),
                       QString());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = home().path() + QLatin1Char('/') + QLatin1String(c.file);
        // A FIFO can only be made in a folder that exists.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        test::FifoInPlace fifo(path);
        ASSERT_TRUE(fifo.isMade());
        EXPECT_TRUE(fifo.runWithoutWaiting(c.read)) << "the read waited on the FIFO";
        // The reader must neither remove nor replace what it found.
        EXPECT_TRUE(fifo.isStillThere());
    }
}

} // namespace
} // namespace vellomark
