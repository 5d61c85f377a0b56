/*
 * Checks the smaller settings pieces without a whole settings window: pane identifiers and titles,
 * the version text, the pop-up menu, theme chips, integration rows and the sidebar. Most checks
 * build one object, change its state and read back what it would show. The menu test instead
 * follows a value in both directions through a pair of reader and writer functions, counting
 * writes. The sidebar test goes through the process-wide language source, which has to be back on
 * English before other tests run.
 */
#include "Settings/Core/AppVersionPresentation.h"
#include "Settings/Core/SettingsPane.h"
#include "Settings/SettingsIntegrationRow.h"
#include "Settings/SettingsMenuButton.h"
#include "Settings/SettingsPaneButton.h"
#include "Settings/SettingsPaneSidebar.h"
#include "Settings/SettingsTheme.h"
#include "Settings/SettingsThemeChip.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/TextLabel.h"

#include <QEnterEvent>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

TEST(SettingsPane, RawValuesTitlesAndOrder)
{
    // A pane added to the list is covered here without further work: its raw text has to lead back
    // to the same pane.
    for (SettingsPane pane : kAllSettingsPanes) {
        EXPECT_EQ(settingsPaneFromRaw(toRaw(pane)), pane);
    }
    EXPECT_EQ(toRaw(SettingsPane::Shortcuts), QStringLiteral("shortcuts"));
    // The lookup is exact. A different case or a missing last letter gives no pane, not the
    // nearest one.
    for (const char* raw : {"Shortcuts", "shortcut", "", "SHORTCUTS"}) {
        EXPECT_EQ(settingsPaneFromRaw(QString::fromLatin1(raw)), std::nullopt) << raw;
    }
    // Titles are separate from raw values: the raw text is "shortcuts" while the English title is
    // "Shortcut", and "Agents" stays untranslated in Chinese.
    const AppCopy chinese{AppLanguage::Chinese};
    EXPECT_EQ(settingsPaneTitle(SettingsPane::Shortcuts, AppCopy{}), QStringLiteral("Shortcut"));
    EXPECT_EQ(settingsPaneTitle(SettingsPane::Agents, chinese), QStringLiteral("Agents"));
    EXPECT_EQ(settingsPaneTitle(SettingsPane::Export, chinese), QStringLiteral("导出"));
}

TEST(AppVersionPresentation, DisplayVersion)
{
    const QString key = QStringLiteral("CFBundleShortVersionString");
    // Surrounding white space is trimmed before the "v" goes in front, so " \n 2.0 \t" becomes
    // "v2.0". Text that trims to nothing, a value that is not a string such as 3, and a missing
    // key give the dash.
    const struct {
        QVariantMap info;
        QString shown;
    } cases[] = {
        {{{key, QStringLiteral("1.4.2")}}, QStringLiteral("v1.4.2")},
        {{{key, QStringLiteral(" \n 2.0 \t")}}, QStringLiteral("v2.0")},
        {{{key, QStringLiteral("  \n")}}, QStringLiteral("—")},
        {{{key, 3}}, QStringLiteral("—")},
        {{}, QStringLiteral("—")},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(AppVersionPresentation::displayVersion(entry.info), entry.shown);
    }
    // The dash is the fallback, so a leading "v" proves that the running program's own dictionary
    // holds a usable version.
    EXPECT_TRUE(AppVersionPresentation::displayVersion(AppVersionPresentation::applicationInfoDictionary())
                    .startsWith(QLatin1Char('v')));
}

TEST(SettingsPopupButton, ShowsTheBoundValueAndWritesOnlyRealChanges)
{
    // Starts at 7, which none of the options 1 to 3 carries, to test the unmatched state first.
    int value = 7;
    int writes = 0;
    // Both functions hold references to the locals above, which are declared before the menu and
    // so outlive it.
    const SettingsMenuSelection selection{[&] { return QVariant(value); },
                                          [&](const QVariant& chosen) {
                                              value = chosen.toInt();
                                              ++writes;
                                          }};
    SettingsMenuButton menu;
    const QList<SettingsMenuOption> options{{1, "One"}, {2, "Two"}, {3, "Three"}};
    menu.update(selection, options);
    // No option matches: the first is shown, nothing is written.
    EXPECT_EQ(menu.popup()->currentIndex(), 0);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(menu.selectedTitle(), QString());
    // Changed behind the menu's back; the update that follows makes it read the value again.
    value = 2;
    menu.update(selection, options);
    EXPECT_EQ(menu.popup()->currentIndex(), 1);
    EXPECT_EQ(menu.selectedTitle(), QStringLiteral("Two"));
    // The holder is no second element named after the choice, and never reports the focus.
    EXPECT_EQ(menu.accessibleName(), QString());
    EXPECT_EQ(menu.focusProxy(), nullptr);
    // Two updates with equal options built the items once, so a plain value change does not
    // rebuild the list.
    EXPECT_EQ(menu.popup()->rebuildCount(), 1);
    // Index 1 is already shown, and -1 and 3 lie outside the valid range 0 to 2, so none of the
    // three may write.
    menu.popup()->selectOption(1);
    menu.popup()->selectOption(-1);
    menu.popup()->selectOption(3);
    EXPECT_EQ(writes, 0);
    // Emitting the signal stands in for a user's choice: index 2 leads to the option with value 3,
    // written once.
    emit menu.popup()->activated(2);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(writes, 1);
    // The values are the same but the titles differ, which has to count as a change of options and
    // rebuild the items.
    menu.update(selection, {{1, "Uno"}, {2, "Dos"}, {3, "Tres"}});
    EXPECT_EQ(menu.popup()->rebuildCount(), 2);
    EXPECT_EQ(menu.popup()->itemText(2), QStringLiteral("Tres"));
    // With no options left, index 0 is out of range too, and the write count stays at 1.
    menu.update(selection, {});
    EXPECT_EQ(menu.popup()->count(), 0);
    menu.popup()->selectOption(0);
    EXPECT_EQ(writes, 1);
}

TEST(SettingsKit, ThemeChipsIntegrationRowsAndSidebarButtons)
{
    // Being disabled decides the text colour and the opacity, while being selected still decides
    // the fill and the outline.
    const SettingsThemeChip selectedDisabled(QStringLiteral("Rocket"), true, false);
    EXPECT_EQ(selectedDisabled.textColor(), SettingsTheme::mutedText());
    EXPECT_EQ(selectedDisabled.fillColor(), SettingsTheme::selectedFill());
    EXPECT_EQ(selectedDisabled.outlineColor(), ui::withOpacity(SettingsTheme::accent(), 0.24));
    EXPECT_DOUBLE_EQ(selectedDisabled.chipOpacity(), 0.55);
    EXPECT_EQ(SettingsThemeChip(QStringLiteral("x"), false, true).textColor(), ui::srgb(0.98, 0.65, 0.05));

    const auto text = [](const char* value) {
        return [value](const AppCopy&) { return QString::fromLatin1(value); };
    };
    // A button needs both a title and an action. With either one absent the row shows a chevron
    // and a translucent title instead.
    const struct {
        std::optional<ui::TextProvider> title;
        std::function<void()> action;
        bool button;
    } rows[] = {
        {text("Copy"), [] {}, true},
        {text("Copy"), nullptr, false},
        {std::nullopt, [] {}, false},
    };
    for (const auto& entry : rows) {
        SettingsIntegrationRow row(text("CSV"), text("Available"), SettingsPillStyle::Success, entry.title,
                                   entry.action);
        EXPECT_EQ(row.actionButton() != nullptr, entry.button);
        EXPECT_EQ(row.chevron() != nullptr, !entry.button);
        EXPECT_EQ(row.titleLabel()->color().alphaF() < 1.0, !entry.button);
    }

    SettingsPaneButton button(SettingsPane::Flight);
    button.setSelected(true);
    // Sent directly, so the hover state does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovering());
    // The selected fill wins over hovering. Hovering is still remembered, and its fill appears as
    // soon as the selection goes.
    EXPECT_EQ(button.backgroundColor(), SettingsTheme::selectedFill());
    button.setSelected(false);
    EXPECT_EQ(button.backgroundColor(), SettingsTheme::hoverFill());
    EXPECT_EQ(button.foregroundColor(), SettingsTheme::secondaryText());
}

// Every pane title is drawn whole in the sidebar, in both languages.
TEST(SettingsKit, SidebarShowsEveryTitleWhole)
{
    const QFontMetricsF metrics(ui::systemFont(15, ui::FontWeight::bold));
    for (AppLanguage language : kAllAppLanguages) {
        // Set before the sidebar is built, so that its titles and its width come from this
        // language.
        ui::LanguageSource::shared().setLanguage(language);
        SettingsPaneSidebar sidebar([](SettingsPane) {});
        // The sidebar is never shown, so it has to be told to take its preferred size before its
        // width means anything.
        sidebar.adjustSize();
        // At exactly 210 the check below leaves 210 - 32 - 50 - 16 = 112 for a title.
        EXPECT_GE(sidebar.width(), 210);
        for (SettingsPane pane : kAllSettingsPanes) {
            SettingsPaneButton* button = sidebar.button(pane);
            // Symbol and gaps take 50 points on the left, 16 on the right.
            EXPECT_GE(sidebar.width() - 32 - 50 - 16, metrics.horizontalAdvance(button->text()))
                << button->text().toStdString();
        }
    }
    ui::LanguageSource::shared().setLanguage(AppLanguage::English);
}

} // namespace
} // namespace vellomark
