#include "StatusIsland/StatusIslandPanel.h"

#include "Platform/OverlayWindowSupport.h"
#include "UI/AlphaSurface.h"
#include "UI/LanguageSource.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

namespace vellomark {

StatusIslandPanel::StatusIslandPanel(bool translucent, ui::LanguageSource& language)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      translucent_(translucent)
{
    setObjectName(QStringLiteral("vellomarkStatusIsland"));
    // Not a second window of the application's name: the island, as its surface is named.
    ui::applyLanguage(
        this, [this](const AppCopy& copy) { setWindowTitle(copy.pick("Status island", "状态岛")); },
        language);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::NoFocus);
    // See-through or shaped to the outline, the surface has an alpha channel: a compositing
    // manager that comes after the island was made, or that was not seen, casts no shadow over
    // the margins that the shape cuts away.
    ui::useAlphaSurface(this, false);
    qApp->installEventFilter(this);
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
        setDesktopWindowLevel(windowHandle(), DesktopWindowLevel::StatusIsland);
        marked_ = true;
        applyRegions();
    }
    if (!isVisible()) {
        show();
        raiseAboveLowerWindows();
    }
}

void StatusIslandPanel::paintEvent(QPaintEvent* event)
{
    // Everything above paints over what lies beneath it, and the surface is not quite
    // opaque: start every repaint from nothing, or a window that keeps its pixels (no
    // compositing manager) shows the last picture faintly through the new one.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : event->region()) {
        painter.fillRect(rect, Qt::transparent);
    }
}

bool StatusIslandPanel::coversWhenShown(const QWidget* window) const
{
    return window && window != this && window->isWindow() && window->isVisible() && window->windowHandle() &&
           window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip &&
           desktopWindowLevel(window->windowHandle()) < desktopWindowLevel(windowHandle());
}

void StatusIslandPanel::raiseAboveLowerWindows()
{
    if (!isVisible() || !windowHandle()) {
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (coversWhenShown(window)) {
            stackWindowAbove(windowHandle(), window->windowHandle());
        }
    }
}

bool StatusIslandPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Another of the application's windows below the island in level, shown now, lies on
    // top of the stack: put the island back above it once it is mapped.
    if (event->type() == QEvent::Show && watched->isWidgetType() && watched != this &&
        static_cast<QWidget*>(watched)->isWindow()) {
        QMetaObject::invokeMethod(
            this,
            [this, window = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                if (window && isVisible() && coversWhenShown(window)) {
                    stackWindowAbove(windowHandle(), window->windowHandle());
                }
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vellomark
