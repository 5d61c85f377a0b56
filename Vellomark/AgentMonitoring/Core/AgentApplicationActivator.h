#pragma once

#include "Core/AgentRun.h"
#include "Platform/RunningApplicationSource.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vellomark {

// Brings forward the application an agent runs in (a terminal, the Codex application, the
// Cursor editor) when the user takes the primary action of a reminder about one finished
// turn: first the exact process that sent the run's events, when it is known and still the
// same application, then the first running application of a short list of candidates.
//
// On Linux an application is known by its window's WM_CLASS (class name or instance); the
// candidates are those names, in the order they are tried. Identifiers that come from an
// envelope are only ever compared with what the window system reports: nothing is
// launched, and no identifier reaches a command line or a path. Nothing is thrown or
// logged. GUI thread only.
class AgentApplicationActivator {
public:
    // A candidate identifier has at most this many characters.
    static constexpr qsizetype kMaximumIdentifierLength = 160;

    explicit AgentApplicationActivator(RunningApplicationSource& applications);

    // True when an application was activated.
    bool activate(AgentProvider provider, const std::optional<QString>& originBundleID,
                  std::optional<qint32> originProcessID);

    // The host applications of each agent, in the order they are tried.
    static const QStringList& hostApplications(AgentProvider provider);
    // Acceptable as an identifier to look up: 1 to 160 characters, and no control
    // character, white space, line break or "/".
    static bool isSafeBundleID(const QString& identifier);

private:
    RunningApplicationSource& applications_;
};

} // namespace vellomark
