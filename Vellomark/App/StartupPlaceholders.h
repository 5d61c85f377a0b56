/*
 * Forward-declares four application classes and defines two plain structs without behaviour, one
 * holding three strings and the other empty.
 */
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

class AgentRunStore;
class AppEnvironment;
class LocalSettingsStore;
class TaskStore;

struct AgentHookInstallerPlaceholder {
    QString homeDirectory;
    QString applicationSupportDirectory;
    QString helperSourcePath;
};

struct DiagnosticsReporterPlaceholder {};

} // namespace vellomark
