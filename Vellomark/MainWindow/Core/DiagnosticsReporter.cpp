/*
 * Reads the task store, the settings and the clock, and returns a finished list of titled values
 * in one language. The result does not follow later changes, so a caller has to ask for a new
 * report when a store or the language changes.
 */
#include "MainWindow/Core/DiagnosticsReporter.h"

#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"

namespace vellomark {

namespace {

QString switchValue(bool enabled, const AppCopy& copy)
{
    return enabled ? copy.pick("enabled", "已启用") : copy.pick("disabled", "已关闭");
}

} // namespace

DiagnosticsReport DiagnosticsReporter::makeReport(const TaskStore& taskStore,
                                                  const LocalSettingsStore& settingsStore,
                                                  const AppCopy& copy) const
{
    // Comes from the clock given at construction, so a fixed clock gives a repeatable open count.
    const QDateTime now = clock_->now();
    const AppSettings& settings = settingsStore.settings();
    const auto item = [](QString title, QString value, const char* symbol) {
        // The new id takes part in comparison, so two reports with the same texts still compare
        // unequal.
        return DiagnosticsItem{QUuid::createUuid(), std::move(title), std::move(value),
                               QString::fromLatin1(symbol)};
    };
    DiagnosticsReport report;
    // Only the sizes of the task lists are used, which keeps task text out of the report. The last
    // two values are fixed texts, not readings from the stores.
    report.items = {
        item(copy.pick("Open tasks", "未完成任务"), QString::number(taskStore.activeTasks(now).size()),
             "checklist"),
        item(copy.pick("Done tasks", "已完成任务"), QString::number(taskStore.completedTasks().size()),
             "checkmark.circle"),
        item(copy.pick("Deleted tasks", "已删除任务"), QString::number(taskStore.deletedTasks().size()),
             "trash"),
        item(copy.pick("Capture", "捕获"), switchValue(settings.captureEnabled, copy), "viewfinder"),
        item(copy.pick("Flight reminders", "飞行提醒"), switchValue(settings.flightRemindersEnabled, copy),
             "airplane"),
        item(copy.pick("Status island", "状态岛"), statusIslandModeTitle(settings.statusIslandMode, copy),
             "capsule"),
        item(copy.pick("Privacy logging", "隐私日志"), copy.pick("metadata_keys_only", "仅记录元数据键"),
             "lock.shield"),
        item(copy.pick("Local schema", "本地 schema"), QStringLiteral("v1"), "externaldrive"),
    };
    return report;
}

} // namespace vellomark
