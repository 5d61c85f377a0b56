#pragma once

#include "UI/WindowOverlay.h"

#include <QPointer>

class QVariantAnimation;

namespace vellomark::ui {

// How a sheet looks while it is up.
struct SheetOptions {
    // Black at this opacity dims the host behind the card.
    qreal backdropOpacity = 0.18;
    // The dimming fades in over this time (ease-out); 0 shows it at once.
    int fadeInMs = 180;
    // The card keeps at least this distance from the host's edges when it has to shrink.
    int margin = 16;
};

// A sheet shown inside a window: a view over the whole host that dims it and holds the card,
// centred, as the one thing the user can work with until the sheet closes. Being an ordinary
// child view it needs no window manager or compositor and looks the same offscreen.
//
// Closing: the owner closes the sheet with dismiss(). The user's own way out (Escape) goes
// through requestInteractiveDismiss(): it closes the sheet unless interactive dismissal is
// disabled, in which case nothing happens but dismissRefused(). Clicks on the dimmed backdrop
// never close a sheet. After closing, `dismissed` fires and the sheet and its card are deleted,
// and the focus goes back to what had it before the sheet opened.
class SheetPresenter : public WindowOverlay {
    Q_OBJECT
public:
    // Takes ownership of `card`. Several sheets may be stacked on one host; the last is on top.
    static SheetPresenter* present(QWidget* host, QWidget* card, const SheetOptions& options = {});

    QWidget* card() const { return card_; }
    QWidget* host() const { return parentWidget(); }
    const SheetOptions& options() const { return options_; }
    // The backdrop's opacity as drawn now (it fades in).
    qreal currentBackdropOpacity() const { return backdropOpacity_; }

    void setInteractiveDismissDisabled(bool disabled);
    bool isInteractiveDismissDisabled() const { return dismissDisabled_; }

    // The user's request to close (Escape). Returns whether the sheet closed.
    bool requestInteractiveDismiss();
    // Closes the sheet for the owner.
    void dismiss();

    // Places the card again (done on every resize of the host and of the card's size hint).
    void relayout() override;

    // Makes `host` hide its other views from a screen reader while a sheet is open on it. A
    // sheet does this itself, but a host a screen reader may already know (a window shown
    // while accessibility is on) must be prepared in its constructor.
    static void prepareHost(QWidget* host);

    // The sheets currently open on `host`, bottom first.
    static QList<SheetPresenter*> sheetsOn(QWidget* host);

signals:
    // `interactive` is true when the user closed the sheet with Escape.
    void dismissed(bool interactive);
    void dismissRefused();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    SheetPresenter(QWidget* host, QWidget* card, const SheetOptions& options);
    void finish(bool interactive);
    // A screen reader hears the sheet as a modal dialog named after its card's title, and
    // the host's other views are hidden from it while the sheet is open.
    void exposeAsDialog();
    QString accessibleTitle() const;

    QPointer<QWidget> card_;
    SheetOptions options_;
    QVariantAnimation* fade_ = nullptr;
    qreal backdropOpacity_ = 0;
    bool dismissDisabled_ = false;
};

} // namespace vellomark::ui
