#pragma once

#include "Core/AppLanguage.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

struct FriendContactColumns;

// One contact or pairing request in the contacts panel: avatar and name, the two permission
// badges, today's count, the state word and the buttons that fit the row's state. The row
// changes nothing itself; each button calls the closure the list handed in. Texts are those
// of the interface language when the row is built (the lists rebuild their rows when it
// changes). Names come from outside and are shown literally.
class FriendContactRow : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> onToggleSelect;
        std::function<void()> onToggleCanRemind;
        std::function<void()> onToggleMuted;
        std::function<void()> onDelete;
        // Given only for an incoming request (accept, reject) or an outgoing one (cancel).
        std::function<void()> onAccept;
        std::function<void()> onReject;
        std::function<void()> onCancel;
    };

    FriendContactRow(const FriendConnection& contact, bool isSelected, Actions actions,
                     QWidget* parent = nullptr);

    const FriendConnection& contact() const { return contact_; }
    // Whether the row shows `contact` with this selection in the current language, so a
    // refresh can keep it.
    bool shows(const FriendConnection& contact, bool isSelected) const;
    // The buttons the row shows, in order (icon buttons, or Accept and Reject, or Cancel).
    QList<QAbstractButton*> buttons() const { return buttons_; }
    // The texts of the row as shown: name, subtitle, the two badges, today, state word.
    QStringList texts() const;

protected:
    enum class Variant { panel, modal };
    FriendContactRow(Variant variant, const FriendConnection& contact, bool isSelected, Actions actions,
                     QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    virtual void paintBackground(QPainter& painter);

private:
    void build(Variant variant, bool isSelected);
    QWidget* buildActions(Variant variant, bool isSelected, QWidget* parent);

    FriendConnection contact_;
    bool isSelected_ = false;
    AppLanguage language_;
    Actions actions_;
    int hairlineIndent_ = 0;
    QList<QAbstractButton*> buttons_;
    QStringList texts_;
};

} // namespace vellomark
