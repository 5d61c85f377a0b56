// The export pane of the settings window: the task list to the clipboard as CSV or Markdown,
// and the outside services with their status.
#include "Core/TaskDataExporter.h"
#include "Settings/SettingsIntegrationRow.h"
#include "Settings/SettingsPaneTitle.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsTheme.h"
#include "Settings/SettingsView.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QVBoxLayout>

namespace vellomark {

namespace {

// Wraps text that is the same in both languages as a provider that ignores the AppCopy it gets.
// The lambda keeps just the pointer, so the text must outlive the row; string literals do.
ui::TextProvider same(const char* text)
{
    return [text](const AppCopy&) { return QString::fromUtf8(text); };
}

} // namespace

// Builds the pane and keeps the two copy buttons and the feedback label in members, which
// exportButton() and the updater read later. Rows for services without an action get std::nullopt
// and nullptr in place of a button text and a handler.
QWidget* SettingsView::exportPane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(28);
    layout->addWidget(new SettingsPaneTitle(settingsText("Export & Integrations", "导出与集成")));

    auto* rows = new QWidget;
    auto* rowLayout = new QVBoxLayout(rows);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    rowLayout->addWidget(new SettingsIntegrationRow(same("Apple Reminders"), same("v1.0"),
                                                    SettingsPillStyle::Warning, std::nullopt, nullptr));
    rowLayout->addWidget(new SettingsIntegrationRow(same("Todoist"), same("v1.0"), SettingsPillStyle::Warning,
                                                    std::nullopt, nullptr));
    auto* csv = new SettingsIntegrationRow(settingsText("CSV Export", "CSV 导出"),
                                           settingsText("Available", "可用"), SettingsPillStyle::Success,
                                           settingsText("Copy", "复制"), [this] { exportCSV(); });
    auto* markdown = new SettingsIntegrationRow(settingsText("Markdown Export", "Markdown 导出"),
                                                settingsText("Available", "可用"), SettingsPillStyle::Success,
                                                settingsText("Copy", "复制"), [this] { exportMarkdown(); });
    csvButton_ = csv->actionButton();
    markdownButton_ = markdown->actionButton();
    rowLayout->addWidget(csv);
    rowLayout->addWidget(markdown);
    rowLayout->addWidget(new SettingsIntegrationRow(same("Notion"), settingsText("v1.1 planned", "v1.1 计划"),
                                                    SettingsPillStyle::Neutral, std::nullopt, nullptr));
    layout->addWidget(rows);

    exportFeedback_ =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), SettingsTheme::secondaryText(), 0);
    layout->addWidget(exportFeedback_);
    // The label follows exportMessage_: with no message it is hidden and its text is blank.
    addUpdater([this] {
        exportFeedback_->setVisible(exportMessage_.has_value());
        exportFeedback_->setText(exportMessage_.value_or(QString()));
    });
    return pane;
}

// Returns a pointer stored by exportPane(), so it is meaningful once that pane has been built.
QAbstractButton* SettingsView::exportButton(bool markdown) const
{
    return markdown ? markdownButton_ : csvButton_;
}

void SettingsView::exportCSV()
{
    // The same list feeds the exporter and the count, so the message matches the copied text:
    // three tasks give "Copied CSV for 3 tasks."
    const TodoTaskList& tasks = services_.taskStore->tasks();
    const int count = static_cast<int>(tasks.size());
    copyExport(TaskDataExporter{}.exportCSV(tasks), QStringLiteral("csv"),
               copy().pick("Copied CSV for ", "已复制 ") + QString::number(count) +
                   copy().pick(" tasks.", " 个任务的 CSV。"));
}

void SettingsView::exportMarkdown()
{
    const TodoTaskList& tasks = services_.taskStore->tasks();
    // The clock service is optional; without one the export takes the system time in UTC.
    const QDateTime now = services_.clock ? services_.clock->now() : QDateTime::currentDateTimeUtc();
    copyExport(TaskDataExporter{}.exportMarkdown(tasks, now), QStringLiteral("markdown"),
               copy().copiedTasks(static_cast<int>(tasks.size())));
}

// Shared last step of both exports: copies the text, keeps the message for the label and logs the
// export.
void SettingsView::copyExport(const QString& text, const QString& format, const QString& message)
{
    const int count = static_cast<int>(services_.taskStore->tasks().size());
    services_.copyText(text);
    exportMessage_ = message;
    // Only the task count and the format name are logged, so no task text reaches the log.
    services_.logger.info(QStringLiteral("tasks_exported"),
                          {{QStringLiteral("count"), PrivacyLogValue::numeric(count)},
                           {QStringLiteral("format"), PrivacyLogValue::publicText(format)}});
    // Comes after exportMessage_ is set, because the pane's updater reads that member.
    refresh();
}

} // namespace vellomark
