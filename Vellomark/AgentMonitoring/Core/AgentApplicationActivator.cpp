/*
 * Picks one running application to bring to the front and reports whether that worked. activate
 * takes a single list of running applications, tries the recorded process in it, then the recorded
 * identifier, then the provider's hostApplications, and stops at the first success.
 */
#include "AgentMonitoring/Core/AgentApplicationActivator.h"

#include "AgentMonitoring/Core/AgentBridgeEnvelopeValidator.h"

#include <algorithm>

namespace vellomark {

namespace {

// The desktop's own terminals first, then the common independent ones, then Ghostty (whose
// window class is its application id).
QStringList terminals()
{
    return {QStringLiteral("Gnome-terminal"),
            QStringLiteral("org.gnome.Console"),
            QStringLiteral("konsole"),
            QStringLiteral("Xfce4-terminal"),
            QStringLiteral("XTerm"),
            QStringLiteral("kitty"),
            QStringLiteral("Alacritty"),
            QStringLiteral("org.wezfurlong.wezterm"),
            QStringLiteral("com.mitchellh.ghostty")};
}

} // namespace

// Keeps a reference only, so the source must outlive this object.
AgentApplicationActivator::AgentApplicationActivator(RunningApplicationSource& applications)
    : applications_(applications)
{
}

// The lists are built once and live until the program ends, so the returned reference stays valid.
// Codex has its own application ahead of the terminals; Cursor has no terminals at all.
const QStringList& AgentApplicationActivator::hostApplications(AgentProvider provider)
{
    static const QStringList claudeCode = terminals();
    static const QStringList codex = QStringList{QStringLiteral("com.openai.codex")} + terminals();
    static const QStringList cursor{QStringLiteral("Cursor")};
    switch (provider) {
    case AgentProvider::ClaudeCode:
        return claudeCode;
    case AgentProvider::Codex:
        return codex;
    case AgentProvider::Cursor:
        return cursor;
    }
    return cursor;
}

bool AgentApplicationActivator::isSafeBundleID(const QString& identifier)
{
    return AgentBridgeEnvelopeValidator::isAcceptableOriginBundleID(identifier) &&
           !identifier.contains(QLatin1Char('/'));
}

// A process id that now belongs to another application fails the identifier test and falls through
// to the candidates, as does an activation that fails. Without a recorded identifier the process
// id alone decides.
bool AgentApplicationActivator::activate(AgentProvider provider, const std::optional<QString>& originBundleID,
                                         std::optional<qint32> originProcessID)
{
    const QList<RunningApplication> running = applications_.runningApplications();
    if (originProcessID) {
        const auto origin = std::find_if(running.begin(), running.end(), [&](const RunningApplication& app) {
            return app.processID == qint64(*originProcessID);
        });
        // The recorded process counts only while it is still the recorded application.
        const bool sameApplication =
            origin != running.end() && (!originBundleID || origin->hasIdentifier(*originBundleID));
        if (sameApplication && applications_.activate(*origin)) {
            return true;
        }
    }

    QStringList candidates;
    if (originBundleID) {
        candidates.append(*originBundleID);
    }
    candidates.append(hostApplications(provider));
    for (const QString& candidate : std::as_const(candidates)) {
        // An unacceptable recorded identifier is passed over, and the provider's own list still
        // gets its turn.
        if (!isSafeBundleID(candidate)) {
            continue;
        }
        // Only the first running match of each candidate is tried; if it cannot be activated, the
        // next candidate follows.
        const auto match = std::find_if(running.begin(), running.end(), [&](const RunningApplication& app) {
            return app.hasIdentifier(candidate);
        });
        if (match != running.end() && applications_.activate(*match)) {
            return true;
        }
    }
    return false;
}

} // namespace vellomark
