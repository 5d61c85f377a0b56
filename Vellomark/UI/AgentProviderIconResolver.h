#pragma once

#include "Core/AgentRun.h"

#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace vellomark {

// The small application icon of each coding agent, for the agent flights' banners. The
// installed application's icon comes first (its desktop entry, found by the application's
// identifier, then by its name); without it, the icon drawn by the application itself.
// Each provider is looked up once per process. Callable from any thread.
class AgentProviderIconResolver {
public:
    struct Lookups {
        // The installed application with this identifier (a desktop entry's path), if any.
        std::function<std::optional<QString>(const QString& identifier)> applicationURL;
        // The installed application with this name, if any.
        std::function<std::optional<QString>(const QString& name)> namedApplicationURL;
        // The icon of an installed application.
        std::function<std::optional<QImage>(const QString& url)> fileIcon;
        // The application's own image of that name ("AgentIconClaudeCode", ...).
        std::function<std::optional<QImage>(const QString& name)> assetImage;
    };

    // The defaults: desktop entries and the icon theme, then the drawn icons.
    AgentProviderIconResolver();
    explicit AgentProviderIconResolver(Lookups lookups);

    static AgentProviderIconResolver& shared();

    std::optional<QImage> image(AgentProvider provider);

    // The icon the application draws for a provider's image resource name; nothing for an
    // unknown name.
    static std::optional<QImage> drawnIcon(const QString& resourceName);

private:
    Lookups lookups_;
    std::mutex lock_;
    std::map<AgentProvider, QImage> cachedImages_;
    std::set<AgentProvider> missingProviders_;
};

} // namespace vellomark
