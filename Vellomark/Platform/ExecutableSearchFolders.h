#pragma once

#include "Platform/FileManager.h"
#include "Platform/ProcessEnvironment.h"

#include <QStringList>

namespace vellomark {

// The folders in which the coding agents' command-line programs are looked for.
namespace ExecutableSearchFolders {

// In this order, each folder once: the absolute entries of "PATH" (empty and relative
// entries are skipped: a relative one would run a program from the working folder), the
// home folder's ".local/bin", the "bin" folder of npm's global prefix (from
// "NPM_CONFIG_PREFIX" or "npm_config_prefix", else the "prefix" line of ~/.npmrc, when
// absolute or below "~/"), the home folder's ".npm-global/bin", "/usr/local/bin" and
// "/usr/bin".
QStringList forUser(const ProcessEnvironment& environment, const QString& homeDirectory,
                    const FileManager& files);

} // namespace ExecutableSearchFolders

} // namespace vellomark
