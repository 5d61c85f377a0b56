#pragma once

#include "StatusIsland/Core/StatusIslandScreenGeometry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QScreen;

namespace vellomark {

// One screen as the island sees it.
struct StatusIslandScreen {
    // Names the screen across changes of its geometry.
    QString name;
    StatusIslandScreenGeometry geometry;
    bool isMain = false;

    bool operator==(const StatusIslandScreen&) const = default;
};

// The screen to show the island on: the first screen with a usable camera housing, else
// the main screen, else the first screen; none when there is no screen.
std::optional<StatusIslandScreen> statusIslandTargetScreen(const QList<StatusIslandScreen>& screens);

// The desktop's screens, in the window system's order, and a signal when any is added,
// removed, moved or resized.
class StatusIslandScreenSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<StatusIslandScreen> screens() const = 0;

signals:
    void screensChanged();
};

// The application's screens (QScreen; on X11 Qt follows RandR). Geometry and available
// geometry stand for the frame and the visible frame; X11 screens have no camera housing.
class QtStatusIslandScreenSource final : public StatusIslandScreenSource {
    Q_OBJECT
public:
    explicit QtStatusIslandScreenSource(QObject* parent = nullptr);

    QList<StatusIslandScreen> screens() const override;

private:
    void watch(QScreen* screen);
};

} // namespace vellomark
