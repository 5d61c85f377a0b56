/*
 * Builds the settings page: a sidebar, a divider and a scrolling column in which the panes are
 * built once and shown one at a time. While a pane is built it registers updaters, and refresh()
 * runs them to copy the stored settings into the controls. A user's change travels the other way,
 * from a control to a SettingsCommands method. The store's settingsChanged signal, a language
 * change and a change of agent status lead back to refresh(). The controls therefore mirror the
 * store, and updaters must not write to it.
 */
#include "Settings/SettingsView.h"

#include "Settings/Core/AppVersionPresentation.h"
#include "Settings/Core/SettingsCommands.h"
#include "Settings/SettingsButtonStyles.h"
#include "Settings/SettingsInfoBanner.h"
#include "Settings/SettingsMenuButton.h"
#include "Settings/SettingsPaneButton.h"
#include "Settings/SettingsPaneSidebar.h"
#include "Settings/SettingsPaneTitle.h"
#include "Settings/SettingsRow.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsSegmentedPicker.h"
#include "Settings/SettingsStatusPill.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsTheme.h"
#include "Settings/SettingsThemeChip.h"
#include "Settings/ShortcutRecorderHost.h"
#include "UI/LanguageSource.h"
#include "UI/ScrollBars.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkConfirmationDialog.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vellomark {

namespace {

QWidget* paneColumn(ui::TextProvider title)
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    // The spacing separates the title from the first item and the later items from one another.
    layout->setSpacing(28);
    layout->addWidget(new SettingsPaneTitle(std::move(title)));
    return pane;
}

void addToPane(QWidget* pane, QWidget* item)
{
    // The cast is unchecked, so the pane must have a QVBoxLayout, as the ones from paneColumn()
    // do.
    static_cast<QVBoxLayout*>(pane->layout())->addWidget(item);
}

// A vertical line of the divider colour.
class SettingsDivider : public QWidget {
public:
    SettingsDivider() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), SettingsTheme::divider()); }
};

// The menu sees enum values as ints inside a QVariant: the getter casts on the way out and the
// setter casts back. The closures own copies of both functions, so the selection can outlive this
// call. A QVariant that doesn't convert to an int arrives as 0.
template <typename Enum>
SettingsMenuSelection enumSelection(std::function<Enum()> get, std::function<void(Enum)> set)
{
    return {[get] { return QVariant::fromValue(static_cast<int>(get())); },
            [set](const QVariant& value) { set(static_cast<Enum>(value.toInt())); }};
}

QString sortModeTitle(DefaultTodaySortMode mode, const AppCopy& copy)
{
    switch (mode) {
    case DefaultTodaySortMode::Priority:
        return copy.pick("By priority", "按优先级");
    case DefaultTodaySortMode::Due:
        return copy.pick("By due time", "按截止时间");
    case DefaultTodaySortMode::Created:
        // Created shares the last return with values outside the enum, so an unexpected mode still
        // gets a title.
        break;
    }
    return copy.pick("By created time", "按创建时间");
}

QString frequencyTitle(FlightReminderFrequency frequency, const AppCopy& copy)
{
    switch (frequency) {
    case FlightReminderFrequency::Low:
        return copy.pick("Low (1/hour)", "低（每小时 1 次）");
    case FlightReminderFrequency::Medium:
        return copy.pick("Medium (3/hour)", "中（每小时 3 次）");
    case FlightReminderFrequency::High:
        // As with the sort modes, the last case and unknown values share the final return.
        break;
    }
    return copy.pick("High (6/hour)", "高（每小时 6 次）");
}

VellomarkModalButtonStyle clearButtonStyle()
{
    // This is a copy, so the changes below stay with the clear button. Without horizontal padding
    // its text starts at the pane's leading edge.
    VellomarkModalButtonStyle style = SettingsButtonStyles::borderlessDestructive();
    style.metrics.fontSize = 15;
    style.metrics.horizontalPadding = 0;
    return style;
}

} // namespace

SettingsView::SettingsView(SettingsServices services, SettingsPane initialSection, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), selectedSection_(initialSection)
{
    // Filled in before the panes are built, so later code can call copyText without testing for an
    // empty function.
    if (!services_.copyText) {
        services_.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    }
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SettingsTheme::appBackground());
    setPalette(palette);

    sidebar_ = new SettingsPaneSidebar([this](SettingsPane pane) { setSelectedSection(pane); });
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(38, 38, 56, 72);
    contentLayout->setSpacing(0);
    auto* column = new QWidget;
    column->setMaximumWidth(760);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    // Building a pane also registers its updaters, so this has to come before the first refresh().
    // A new pane needs an entry here as well as in kAllSettingsPanes: without one, the lookup in
    // the loop below would yield a null widget.
    panes_[SettingsPane::General] = generalPane();
    panes_[SettingsPane::Privacy] = privacyPane();
    panes_[SettingsPane::Flight] = flightPane();
    panes_[SettingsPane::Agents] = agentsPane();
    panes_[SettingsPane::Shortcuts] = shortcutsPane();
    panes_[SettingsPane::Export] = exportPane();
    // The layout follows the order of kAllSettingsPanes, not the order of building. Every pane
    // stays in the layout, and visibility alone decides which one takes up room.
    for (SettingsPane pane : kAllSettingsPanes) {
        columnLayout->addWidget(panes_[pane]);
        panes_[pane]->setVisible(pane == selectedSection_);
    }
    // The panes take the width there is, up to 760 points, from the leading edge.
    auto* columnRow = new QHBoxLayout;
    columnRow->addWidget(column, 1);
    columnRow->addStretch(0);
    contentLayout->addLayout(columnRow);
    // Takes the spare height, so a short pane stays at the top instead of spreading out.
    contentLayout->addStretch(1);

    detail_ = new QScrollArea;
    detail_->setWidget(content);
    // Ties the content's width to the viewport, which makes the texts wrap when the window
    // narrows. With the horizontal bar switched off below, there is no bar to reach content wider
    // than that.
    detail_->setWidgetResizable(true);
    detail_->setFrameShape(QFrame::NoFrame);
    detail_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detail_->viewport()->setAutoFillBackground(true);
    detail_->viewport()->setPalette(palette);
    content->setPalette(palette);
    ui::applyOverlayScrollBarStyle(detail_);
    ui::makePageScroller(detail_);

    // Above the scrolling part, so it shows wherever the control was.
    auto* noticeBand = new QWidget;
    auto* noticeLayout = new QHBoxLayout(noticeBand);
    noticeLayout->setContentsMargins(38, 14, 56, 0);
    saveNotice_ = new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold),
                                    SettingsTheme::destructive(), 0, noticeBand);
    noticeLayout->addWidget(saveNotice_, 1);
    // Hiding the band and not just the label also takes its 14-unit top margin out of the layout.
    noticeBand->hide();
    auto* detailColumn = new QVBoxLayout;
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    detailColumn->addWidget(noticeBand);
    detailColumn->addWidget(detail_, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebar_);
    layout->addWidget(new SettingsDivider);
    layout->addLayout(detailColumn, 1);
    if (services_.commands) {
        // A change that wasn't saved shows its message here and willChange hides it again, so an
        // old message doesn't linger over a newer change.
        connect(services_.commands, &SettingsCommands::changeNotSaved, this,
                [this, noticeBand](const QString& message) {
                    saveNotice_->setText(message);
                    noticeBand->show();
                });
        connect(services_.commands, &SettingsCommands::willChange, noticeBand, &QWidget::hide);
    }

    // Registered after the panes are built, because the callback runs their updaters. Texts given
    // as providers follow the language by themselves; those set as plain strings depend on this
    // refresh.
    ui::applyLanguage(this, [this](const AppCopy& copy) {
        setWindowTitle(copy.pick("Settings", "设置"));
        refresh();
    });
    // Naming this view as the context ends the connection with the view, so the store may outlive
    // the window. The same holds for the agent operations below.
    connect(services_.settingsStore, &LocalSettingsStore::settingsChanged, this, [this] { refresh(); });
    if (services_.agentIntegration) {
        connect(services_.agentIntegration, &AgentIntegrationOperations::changed, this,
                [this] { refresh(); });
    }
    resize(980, 660);
    // Narrow enough for the page area of the main window at its smallest (980 wide less the
    // sidebar); the panes wrap their texts to fit.
    setMinimumSize(700, 520);
    // Called directly because selectedSection_ already holds the initial pane, so
    // setSelectedSection() would return at once. It needs the sidebar, the panes and the scroll
    // area, so it comes last.
    showSelectedPane();
}

SettingsView::~SettingsView()
{
    // Closing the window while recording registers the saved key again.
    captureHotKeyRecorderDisappeared();
    // Should the recorder still act after this body ends, the view's members would already be
    // going away. Cutting its connections and emptying its callbacks keeps it from calling into
    // them. This follows the line above, which may still need them.
    recorder_->disconnect(this);
    recorder_->setCallbacks({});
}

// Made from the stored language at each call, so a caller that keeps the result keeps the language
// of that moment.
AppCopy SettingsView::copy() const
{
    return AppCopy{settings().language};
}

void SettingsView::setSelectedSection(SettingsPane pane)
{
    // Choosing the pane already shown keeps its scroll position and doesn't ask for the agent
    // status again.
    if (pane == selectedSection_) {
        return;
    }
    selectedSection_ = pane;
    showSelectedPane();
}

void SettingsView::showSelectedPane()
{
    sidebar_->setSelectedSection(selectedSection_);
    for (const auto& [pane, widget] : panes_) {
        widget->setVisible(pane == selectedSection_);
    }
    // The panes share one scroll area, so a position left by a long pane would otherwise carry
    // over to the next.
    detail_->verticalScrollBar()->setValue(0);
    // The status is asked for on entering the pane, not on every refresh(). That matters because
    // the `changed` signal itself leads to refresh(), and asking there could go round in a loop.
    if (selectedSection_ == SettingsPane::Agents && services_.agentIntegration) {
        services_.agentIntegration->refreshAgentIntegrationStatus();
    }
    refresh();
}

// Updaters of hidden panes run too, so a pane is up to date when it appears. An updater should do
// no more than show values: one that wrote a setting could raise settingsChanged and end up here
// again.
void SettingsView::refresh()
{
    for (const auto& updater : updaters_) {
        updater();
    }
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Runs on every hide, whether or not a key is being recorded, and the destructor calls the
    // same method, so it has to bear repeated calls.
    captureHotKeyRecorderDisappeared();
}

QAbstractButton* SettingsView::showGuideButton() const
{
    return showGuide_;
}

bool SettingsView::showsClearConfirmation() const
{
    // The pointer doubles as the open flag: it is set when the dialog is presented and cleared
    // when the dialog finishes.
    return clearConfirmation_ != nullptr;
}

VellomarkConfirmationDialog* SettingsView::clearConfirmation() const
{
    return clearConfirmation_;
}

QAbstractButton* SettingsView::clearButton() const
{
    return clear_;
}

// Creates the rows once and leaves the changing values to the single updater at the end. The menus
// start without options and get both their options and their binding there.
QWidget* SettingsView::generalPane()
{
    QWidget* pane = paneColumn(settingsText("General Settings", "通用设置"));
    auto* rows = new SettingsRows;

    islandSwitch_ = new SettingsSwitch;
    // The switch has two states but the setting has more. Turning it off and on again therefore
    // ends in Centered, whatever visible mode was set before.
    connect(islandSwitch_, &SettingsSwitch::toggledByUser, this, [this](bool on) {
        services_.commands->updateStatusIslandMode(on ? StatusIslandMode::Centered
                                                      : StatusIslandMode::Hidden);
    });
    rows->addRow(new SettingsRow(
        settingsText("Show status island on launch", "启动时自动显示状态岛"),
        settingsText("Show the top black capsule after app launch.", "开机后自动显示顶部黑色胶囊。"),
        islandSwitch_));

    // Edits the same statusIslandMode as the switch above; the updater sets both from the store,
    // so they agree after a refresh.
    islandMenu_ = new SettingsMenuButton(210);
    rows->addRow(new SettingsRow(settingsText("Status island position", "状态岛位置"),
                                 settingsText("Top center notch area, menu bar icon mode, or hidden.",
                                              "顶部刘海区、菜单栏图标模式或隐藏。"),
                                 islandMenu_));

    sortMenu_ = new SettingsMenuButton(190);
    rows->addRow(new SettingsRow(
        settingsText("Default sorting", "默认排序"),
        settingsText("How tasks are ordered in Today List.", "Today List 中的任务排序方式。"), sortMenu_));

    // Index 0 is English and 1 is Chinese, a mapping the updater below repeats in reverse, so
    // change both together. The segment titles are fixed strings: each language is named in
    // itself.
    languagePicker_ = new SettingsSegmentedPicker(
        {QStringLiteral("English"), QStringLiteral("中文")}, 210,
        [this](int index) { setLanguage(index == 1 ? AppLanguage::Chinese : AppLanguage::English); },
        settingsText("App language", "应用语言"));
    rows->addRow(
        new SettingsRow(settingsText("App language", "应用语言"),
                        settingsText("Remember your preferred interface language.", "记住你的界面语言偏好。"),
                        languagePicker_));

    versionPill_ = new SettingsStatusPill;
    // Set once and not by an updater, since it depends on neither the settings nor the language.
    versionPill_->setContent(
        AppVersionPresentation::displayVersion(AppVersionPresentation::applicationInfoDictionary()),
        SettingsPillStyle::Neutral);
    auto* versionRow = new SettingsRow(
        settingsText("App version", "应用版本"),
        settingsText("The version currently installed on this computer.", "当前安装在这台电脑上的版本。"),
        versionPill_);
    rows->addRow(versionRow);

    auto* guide =
        new VellomarkModalButton(SettingsButtonStyles::bordered(), settingsText("Show Guide", "查看引导"));
    guide->setSymbol(QStringLiteral("questionmark.circle"));
    connect(guide, &QAbstractButton::clicked, this, [this] {
        // This callback is optional; without it the button does nothing.
        if (services_.showOnboardingGuide) {
            services_.showOnboardingGuide();
        }
    });
    showGuide_ = guide;
    rows->addRow(
        new SettingsRow(settingsText("First launch guide", "首次启动引导"),
                        settingsText("Review capture, privacy, local mode, and flight reminder basics.",
                                     "重新查看捕获、隐私、本地模式和飞行提醒说明。"),
                        guide));
    addToPane(pane, rows);

    addUpdater([this] {
        const AppSettings& current = settings();
        const AppCopy copy = this->copy();
        // Any mode other than Hidden shows as on. setOn() does not emit toggledByUser, so showing
        // the value can't overwrite a more specific mode with Centered.
        islandSwitch_->setOn(current.statusIslandMode != StatusIslandMode::Hidden);
        // The binding may be used after this updater returns, so its getter reads settings()
        // afresh and doesn't capture `current` or `copy`, which are local. The titles are made
        // during the call and can use `copy` by reference.
        islandMenu_->update(
            enumSelection<StatusIslandMode>(
                [this] { return settings().statusIslandMode; },
                [this](StatusIslandMode mode) { services_.commands->updateStatusIslandMode(mode); }),
            settingsMenuOptions(kAllStatusIslandModes,
                                [&](StatusIslandMode mode) { return statusIslandModeTitle(mode, copy); }));
        sortMenu_->update(
            enumSelection<DefaultTodaySortMode>(
                [this] { return settings().defaultTodaySortMode; },
                [this](DefaultTodaySortMode mode) { services_.commands->updateDefaultTodaySortMode(mode); }),
            settingsMenuOptions(kAllDefaultTodaySortModes,
                                [&](DefaultTodaySortMode mode) { return sortModeTitle(mode, copy); }));
        languagePicker_->setSelectedIndex(current.language == AppLanguage::Chinese ? 1 : 0);
    });
    return pane;
}

void SettingsView::setLanguage(AppLanguage language)
{
    services_.commands->updateLanguage(language);
    // Both messages are dropped before the refresh, so none from the previous language stays on
    // show.
    exportMessage_.reset();
    shortcutMessage_.reset();
    refresh();
}

QWidget* SettingsView::privacyPane()
{
    QWidget* pane = paneColumn(settingsText("Privacy & Data", "隐私与数据"));
    addToPane(pane, new SettingsInfoBanner(
                        QStringLiteral("shield"),
                        settingsText("Screenshots are not uploaded by default. OCR runs locally; only "
                                     "the task text you confirm can be sent to the AI service.",
                                     "截图默认不上传。OCR 在本地完成，只有你确认后的任务文本才会发送到 "
                                     "AI 服务。")));
    // In each pair index 0 is English and 1 is Chinese, the order settingsText() and pick()
    // expect.
    struct PillRow {
        const char* title[2];
        const char* subtitle[2];
        const char* pill[2];
        SettingsPillStyle style;
    };
    // Static storage matters: the updaters below keep references to these entries and run long
    // after this function has returned.
    static constexpr PillRow kRows[] = {
        {{"Screenshots stay local", "截图不上传"},
         {"Frame captures are processed locally and are not sent to the backend.",
          "框选截图仅在本地处理，不发送到服务器。"},
         {"On", "已开启"},
         SettingsPillStyle::Blue},
        {{"Error log redaction", "错误日志脱敏"},
         {"Task text and OCR raw text are removed from logs.", "日志自动移除任务正文和 OCR 原文。"},
         {"Redacted", "已脱敏"},
         SettingsPillStyle::Neutral},
        {{"Sensitive config", "敏感配置"},
         {"Runtime secrets are kept out of project files and diagnostics.",
          "运行时密钥不会写入项目文件和诊断信息。"},
         {"Keyring", "密钥环"},
         SettingsPillStyle::Neutral},
    };
    auto* rows = new SettingsRows;
    for (const PillRow& entry : kRows) {
        auto* pill = new SettingsStatusPill;
        rows->addRow(new SettingsRow(settingsText(entry.title[0], entry.title[1]),
                                     settingsText(entry.subtitle[0], entry.subtitle[1]), pill));
        // A pill takes a plain string, not a provider as the row's texts do, so an updater has to
        // set it again when the language changes. The state and style come from the table and not
        // from a setting.
        addUpdater([this, pill, &entry] {
            pill->setContent(copy().pick(entry.pill[0], entry.pill[1]), entry.style);
        });
    }
    addToPane(pane, rows);

    auto* clear = new VellomarkModalButton(clearButtonStyle(),
                                           settingsText("Clear all local data...", "清除所有本地数据..."));
    connect(clear, &QAbstractButton::clicked, this, [this] { presentClearConfirmation(); });
    clear_ = clear;
    auto* clearRow = new QWidget;
    auto* clearLayout = new QHBoxLayout(clearRow);
    clearLayout->setContentsMargins(0, 0, 0, 0);
    clearLayout->addWidget(clear);
    // Takes the rest of the row, so the button isn't stretched across the pane.
    clearLayout->addStretch(1);
    addToPane(pane, clearRow);
    return pane;
}

void SettingsView::presentClearConfirmation()
{
    // One dialog at a time: a further request while it is open changes nothing.
    if (clearConfirmation_) {
        return;
    }
    clearConfirmation_ = VellomarkConfirmationDialog::present(
        this, settingsText("Clear all local tasks?", "清空所有本地任务？"),
        settingsText("This removes the local task list in this build. It does not affect cloud data.",
                     "这会移除此版本中的本地任务列表，不影响云端数据。"),
        {settingsText("Clear", "清空"), [this] { clearLocalTasks(); }},
        {settingsText("Cancel", "取消"), [] {}});
    // If no dialog came back the pointer stays null, and the next click can try again.
    if (clearConfirmation_) {
        // Without this reset the test at the top would block the dialog from ever opening again.
        connect(clearConfirmation_, &VellomarkConfirmationDialog::finished, this,
                [this] { clearConfirmation_ = nullptr; });
    }
}

void SettingsView::clearLocalTasks()
{
    // Counted before the list is emptied, or the log would say 0: with 3 tasks it records 3. The
    // entry carries the number alone, no task text.
    const int count = static_cast<int>(services_.taskStore->tasks().size());
    services_.taskStore->setTasks({});
    services_.logger.info(QStringLiteral("local_tasks_cleared"),
                          {{QStringLiteral("count"), PrivacyLogValue::numeric(count)}});
}

// Member pointers let one function serve several switches: `field` is the flag to show and
// `update` the command that writes it. Nothing checks that the two belong to the same setting, so
// the caller must pair them correctly.
SettingsSwitch* SettingsView::flightSettingSwitch(bool AppSettings::*field,
                                                  bool (SettingsCommands::*update)(bool))
{
    auto* toggle = new SettingsSwitch;
    connect(toggle, &SettingsSwitch::toggledByUser, this,
            [this, update](bool on) { (services_.commands->*update)(on); });
    // Reads the flag through settings() on each refresh, so the switch follows changes made
    // elsewhere too.
    addUpdater([this, toggle, field] { toggle->setOn(settings().*field); });
    return toggle;
}

QWidget* SettingsView::flightPane()
{
    QWidget* pane = paneColumn(settingsText("Flight reminders", "飞行提醒"));
    auto* rows = new SettingsRows;

    auto* enabled = new SettingsSwitch;
    connect(enabled, &SettingsSwitch::toggledByUser, this,
            [this](bool on) { services_.commands->updateFlightRemindersEnabled(on); });
    addUpdater([this, enabled] { enabled->setOn(settings().flightRemindersEnabled); });
    auto* sound = flightSettingSwitch(&AppSettings::flightReminderSoundEnabled,
                                      &SettingsCommands::updateFlightReminderSoundEnabled);
    auto* deadline = flightSettingSwitch(&AppSettings::flightReminderAtDeadlineEnabled,
                                         &SettingsCommands::updateFlightReminderAtDeadlineEnabled);
    auto* silence = flightSettingSwitch(&AppSettings::conservativeFlightSilenceEnabled,
                                        &SettingsCommands::updateConservativeFlightSilenceEnabled);
    // Listed in the order of their rows below.
    flightSwitches_ = {enabled, sound, deadline, silence};
    leadTimeMenu_ = new SettingsMenuButton(230);
    frequencyMenu_ = new SettingsMenuButton(210);

    auto* chips = new QWidget;
    auto* chipLayout = new QHBoxLayout(chips);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(10);
    struct Chip {
        const char* english;
        const char* chinese;
        bool selected;
    };
    // Static for the same reason as the privacy table: the title updaters hold references to the
    // entries.
    static constexpr Chip kChips[] = {
        {"Blue pixel plane", "蓝色像素机", true}, {"Rocket", "火箭", false}, {"Dragon", "神龙", false}};
    for (const Chip& entry : kChips) {
        // The title is empty until the first updater run supplies it. One flag serves as both
        // selected and enabled, so the chosen theme is also the one that isn't dimmed.
        auto* chip = new SettingsThemeChip(QString(), entry.selected, entry.selected);
        // The constructor's flag sets the chip's look and its Tab stop; this call sets the state
        // of the widget itself.
        chip->setEnabled(entry.selected);
        chipLayout->addWidget(chip);
        addUpdater([this, chip, &entry] { chip->setTitle(copy().pick(entry.english, entry.chinese)); });
    }

    // The controls already exist, so the order of these calls decides nothing but the order on
    // screen.
    rows->addRow(new SettingsRow(
        settingsText("Enable flight reminders", "启用飞行提醒"),
        settingsText("Pixel plane reminders for important tasks.", "像素风小飞机横穿屏幕提醒关键任务。"),
        enabled));
    rows->addRow(new SettingsRow(
        settingsText("Reminder sound", "提醒声音"),
        settingsText("Play a light prompt sound when the plane passes.", "飞机经过时播放轻微提示音。"),
        sound));
    rows->addRow(
        new SettingsRow(settingsText("Task flight reminder time", "任务飞机提醒时间"),
                        settingsText("Choose how long before a task's due time the plane should fly across.",
                                     "选择在任务截止前多久触发小飞机飞过提醒。"),
                        leadTimeMenu_));
    rows->addRow(new SettingsRow(
        settingsText("Remind again at due time", "截止时再次提醒"),
        settingsText("After the early plane reminder, fly again when the task reaches its due time.",
                     "提前提醒后，任务真正到截止时间时再飞一次。"),
        deadline));
    rows->addRow(new SettingsRow(settingsText("Reminder frequency", "提醒频率"),
                                 settingsText("Maximum reminder frequency per task and per hour.",
                                              "单任务 30 分钟内和全局每小时的最多触发次数。"),
                                 frequencyMenu_));
    rows->addRow(
        new SettingsRow(settingsText("Silence during full screen / casting", "全屏/投屏时静音"),
                        settingsText("Pause reminders during mirrored display or common meeting apps.",
                                     "演示或会议时不展示飞行提醒内容。"),
                        silence));
    rows->addRow(new SettingsRow(settingsText("Flight theme", "飞行主题"),
                                 settingsText("Switch plane and banner styles.", "切换飞机和旗帜样式。"),
                                 chips));
    addToPane(pane, rows);

    // Both menus get their titles anew on each refresh, in the language of that moment. As in the
    // general pane, the getters read settings() when called, and a choice goes out through the
    // commands.
    addUpdater([this] {
        const AppCopy copy = this->copy();
        leadTimeMenu_->update(
            enumSelection<FlightReminderLeadTime>([this] { return settings().flightReminderLeadTime; },
                                                  [this](FlightReminderLeadTime value) {
                                                      services_.commands->updateFlightReminderLeadTime(value);
                                                  }),
            settingsMenuOptions(kAllFlightReminderLeadTimes,
                                [&](FlightReminderLeadTime value) { return leadTimeTitle(value, copy); }));
        frequencyMenu_->update(
            enumSelection<FlightReminderFrequency>([this] { return settings().flightReminderFrequency; },
                                                   [this](FlightReminderFrequency value) {
                                                       services_.commands->updateFlightReminderFrequency(
                                                           value);
                                                   }),
            settingsMenuOptions(kAllFlightReminderFrequencies,
                                [&](FlightReminderFrequency value) { return frequencyTitle(value, copy); }));
    });
    return pane;
}

} // namespace vellomark
