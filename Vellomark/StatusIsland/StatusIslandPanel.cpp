#include "StatusIsland/StatusIslandPanel.h"

#include "Platform/OverlayWindowSupport.h"

#include <QWindow>

namespace vellomark {

StatusIslandPanel::StatusIslandPanel(bool translucent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      translucent_(translucent)
{
    setObjectName(QStringLiteral("vellomarkStatusIsland"));
    setWindowTitle(QStringLiteral("Vellomark"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::NoFocus);
    if (translucent_) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        setAttribute(Qt::WA_NoSystemBackground);
    }
}

void StatusIslandPanel::setIslandOutline(const QPainterPath& outline)
{
    const QRegion region(outline.toFillPolygon().toPolygon());
    if (region == inputRegion_) {
        return;
    }
    inputRegion_ = region;
    applyRegions();
}

void StatusIslandPanel::applyRegions()
{
    if (!translucent_) {
        setMask(inputRegion_.isEmpty() ? QRegion(-1, -1, 1, 1) : inputRegion_);
    }
    if (windowHandle()) {
        setWindowInputRegion(windowHandle(), inputRegion_);
    }
}

void StatusIslandPanel::present()
{
    if (!marked_) {
        winId();
        setDesktopPanelWindowHints(windowHandle());
        marked_ = true;
        applyRegions();
    }
    // A newly mapped window goes on top of the stack; nothing needs raising.
    if (!isVisible()) {
        show();
    }
}

} // namespace vellomark
