#include "UI/PopupButtonKeyboard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>

namespace vellomark::ui {

namespace {

// Turns Space in the open list into the list's own way of choosing: Return, which the list's
// window takes before the key arrives and answers by closing the list on the row.
class SpaceChooses final : public QObject {
public:
    explicit SpaceChooses(QComboBox* popup) : QObject(popup), popup_(popup) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || watched != popup_->view() || !popup_->view()->isVisible()) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) {
            return false;
        }
        QKeyEvent choose(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(popup_->view(), &choose);
        return true;
    }

private:
    QComboBox* popup_;
};

} // namespace

void chooseWithSpaceInList(QComboBox* popup)
{
    if (popup == nullptr || popup->view() == nullptr) {
        return;
    }
    popup->view()->installEventFilter(new SpaceChooses(popup));
}

} // namespace vellomark::ui
