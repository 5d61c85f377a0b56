/*
 * Picks the island's screen from a plain list, and builds that list from Qt's screens. The change
 * signal carries no data: screens() reads Qt afresh on each call, so a listener calls it again and
 * can hand the result to statusIslandTargetScreen().
 */
#include "StatusIsland/StatusIslandScreenSource.h"

#include <QGuiApplication>
#include <QScreen>

namespace vellomark {

std::optional<StatusIslandScreen> statusIslandTargetScreen(const QList<StatusIslandScreen>& screens)
{
    for (const StatusIslandScreen& screen : screens) {
        if (screen.geometry.hasUsableCameraHousing()) {
            return screen;
        }
    }
    for (const StatusIslandScreen& screen : screens) {
        if (screen.isMain) {
            return screen;
        }
    }
    if (screens.isEmpty()) {
        return std::nullopt;
    }
    return screens.first();
}

QtStatusIslandScreenSource::QtStatusIslandScreenSource(QObject* parent) : StatusIslandScreenSource(parent)
{
    // Screens that already exist raise no screenAdded, so they are connected here and later ones
    // in the handler below.
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        emit screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &StatusIslandScreenSource::screensChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &StatusIslandScreenSource::screensChanged);
}

void QtStatusIslandScreenSource::watch(QScreen* screen)
{
    // Qt drops these connections when the screen object is destroyed, so a removed screen needs no
    // disconnecting.
    connect(screen, &QScreen::geometryChanged, this, &StatusIslandScreenSource::screensChanged);
    // The available area can change while the screen's own geometry stays the same, so it needs
    // its own connection.
    connect(screen, &QScreen::availableGeometryChanged, this, &StatusIslandScreenSource::screensChanged);
}

QList<StatusIslandScreen> QtStatusIslandScreenSource::screens() const
{
    QList<StatusIslandScreen> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        StatusIslandScreenGeometry geometry;
        geometry.frame = screen->geometry();
        geometry.visibleFrame = screen->availableGeometry();
        result.append({screen->name(), geometry, screen == primary});
    }
    return result;
}

} // namespace vellomark
