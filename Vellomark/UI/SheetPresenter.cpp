/*
 * Shows a card centred over a dimmed host and takes it down again. The constructor adopts the
 * card, starts the fade, opens the overlay, announces the dialog and then moves the focus into the
 * card. Both ways of closing meet in finish(), which differs only in the flag it passes on. The
 * fade writes backdropOpacity_ and paintEvent() reads it, while relayout() alone sets the card's
 * geometry.
 */
#include "UI/SheetPresenter.h"

#include "UI/Accessibility.h"
#include "UI/TextLabel.h"
#include "UI/Transition.h"
#include "UI/VellomarkModalShell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace vellomark::ui {

SheetPresenter* SheetPresenter::present(QWidget* host, QWidget* card, const SheetOptions& options)
{
    // On null the card is not adopted, so it still belongs to the caller.
    if (host == nullptr || card == nullptr) {
        return nullptr;
    }
    return new SheetPresenter(host, card, options);
}

SheetPresenter::SheetPresenter(QWidget* host, QWidget* card, const SheetOptions& options)
    : WindowOverlay(host, QStringLiteral("vellomarkSheet")), card_(card), options_(options)
{
    // The traits are set before open() and the DialogStart event, so a screen reader reacting to
    // either already finds a dialog.
    exposeAsDialog();
    card_->setParent(this);

    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(options_.backdropOpacity);
    fade_->setEasingCurve(easeOutCurve());
    // Each step of the animation stores its value and asks for a repaint.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        backdropOpacity_ = value.toReal();
        update();
    });
    if (options_.fadeInMs > 0) {
        fade_->setDuration(options_.fadeInMs);
        fade_->start();
    } else {
        // Without a running animation nothing else would set the opacity, and the host would stay
        // undimmed.
        backdropOpacity_ = options_.backdropOpacity;
    }

    // Giving a widget a new parent hides it, so the card has to be shown explicitly.
    card_->show();
    open();
    if (ui::accessibleEventsWanted()) {
        QAccessibleEvent event(this, QAccessible::DialogStart);
        ui::sendAccessibleEvent(&event);
    }

    focusFirstControl(card_);
}

// Looks for a title from the most to the least specific source: the card's own accessible name,
// then the title of a modal shell, then the first text label in the card.
QString SheetPresenter::accessibleTitle() const
{
    if (card_ == nullptr) {
        return {};
    }
    if (!card_->accessibleName().isEmpty()) {
        return card_->accessibleName();
    }
    // findChild() searches only below the card, so the card itself is tested first.
    auto* shell = qobject_cast<VellomarkModalShell*>(card_.data());
    if (shell == nullptr) {
        shell = card_->findChild<VellomarkModalShell*>();
    }
    if (shell != nullptr && shell->titleView() != nullptr) {
        return shell->titleView()->text();
    }
    // A card of its own making (a question): its first text is its title.
    const TextLabel* first = card_->findChild<TextLabel*>();
    return first != nullptr ? first->text() : QString();
}

void SheetPresenter::exposeAsDialog()
{
    AccessibleTraits traits;
    traits.role = QAccessible::Dialog;
    traits.modal = true;
    // The name and description are read from the card when asked for, so later changes to its
    // title are picked up. The null checks cover a card that has been deleted before the sheet.
    traits.name = [this] { return accessibleTitle(); };
    traits.description = [this] { return card_ != nullptr ? card_->accessibleDescription() : QString(); };
    setAccessibleTraits(this, std::move(traits));
    prepareHost(parentWidget());
}

void SheetPresenter::prepareHost(QWidget* host)
{
    // A host that already has traits keeps them, so a second sheet or an earlier call from the
    // host's constructor changes nothing.
    if (host == nullptr || hasAccessibleTraits(host)) {
        return;
    }
    AccessibleTraits traits;
    traits.role = host->isWindow() ? QAccessible::Window : QAccessible::Client;
    // The top sheet, or a popover opened over it: either holds every key and click.
    traits.exclusiveChild = [host]() -> QWidget* { return frontOverlay(host); };
    setAccessibleTraits(host, std::move(traits));
}

QList<SheetPresenter*> SheetPresenter::sheetsOn(QWidget* host)
{
    QList<SheetPresenter*> sheets;
    if (host == nullptr) {
        return sheets;
    }
    // Qt keeps child widgets in stacking order and moves a raised one to the end, which gives the
    // bottom-first order. Sheets that are closed but not yet deleted are left out.
    for (QObject* child : host->children()) {
        auto* sheet = qobject_cast<SheetPresenter*>(child);
        if (sheet != nullptr && sheet->isOpen()) {
            sheets << sheet;
        }
    }
    return sheets;
}

void SheetPresenter::setInteractiveDismissDisabled(bool disabled)
{
    dismissDisabled_ = disabled;
}

bool SheetPresenter::requestInteractiveDismiss()
{
    // Tested before the disabled flag, so a sheet that is already closed does not emit
    // dismissRefused().
    if (!isOpen()) {
        return false;
    }
    if (dismissDisabled_) {
        emit dismissRefused();
        return false;
    }
    finish(true);
    return true;
}

void SheetPresenter::dismiss()
{
    finish(false);
}

// DialogEnd has to go out before closeOverlay(), while the sheet still counts as open; the
// isOpen() test keeps a repeated call from announcing the end twice. dismissed() is emitted only
// when closeOverlay() returns true.
void SheetPresenter::finish(bool interactive)
{
    fade_->stop();
    if (ui::accessibleEventsWanted() && isOpen()) {
        QAccessibleEvent event(this, QAccessible::DialogEnd);
        ui::sendAccessibleEvent(&event);
    }
    if (closeOverlay(interactive)) {
        emit dismissed(interactive);
    }
}

void SheetPresenter::relayout()
{
    if (card_ == nullptr || parentWidget() == nullptr || !isOpen()) {
        return;
    }
    const QRect area = rect();
    const int margin = options_.margin;
    const QSize hint = card_->sizeHint().expandedTo(card_->minimumSizeHint());
    const int maxWidth = std::max(0, area.width() - 2 * margin);
    const int maxHeight = std::max(0, area.height() - 2 * margin);
    int width = std::min(hint.width(), maxWidth);
    // The card's minimum wins over the margin. In a host 600 wide with margin 16, a hint of 700
    // becomes 568, but a minimum width of 580 raises it to 580. The inner max keeps the clamp's
    // bounds in order.
    width = std::clamp(width, card_->minimumWidth(), std::max(card_->minimumWidth(), card_->maximumWidth()));
    // The height is worked out from the final width, because wrapped text grows taller as it gets
    // narrower.
    int height = card_->hasHeightForWidth() ? card_->heightForWidth(width) : hint.height();
    height = std::min(height, maxHeight);
    height =
        std::clamp(height, card_->minimumHeight(), std::max(card_->minimumHeight(), card_->maximumHeight()));
    // A card larger than the host gets a negative offset and overhangs both sides equally: 620 in
    // 600 starts at -10.
    card_->setGeometry(
        QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height));
}

void SheetPresenter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor dim(Qt::black);
    // A colour's alpha must lie between 0 and 1, and the opacity in the options can be any number.
    dim.setAlphaF(static_cast<float>(std::clamp(backdropOpacity_, 0.0, 1.0)));
    painter.fillRect(rect(), dim);
}

void SheetPresenter::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape asks to close; with a modifier such as Shift it is swallowed like the
    // other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        requestInteractiveDismiss();
        event->accept();
        return;
    }
    // Keys never fall through to the views behind the sheet.
    event->accept();
}

void SheetPresenter::mousePressEvent(QMouseEvent* event)
{
    // A click on the backdrop is swallowed; it neither closes the sheet nor reaches the host.
    event->accept();
}

} // namespace vellomark::ui
