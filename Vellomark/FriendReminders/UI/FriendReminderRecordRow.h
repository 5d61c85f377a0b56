#pragma once

#include "FriendReminders/Core/FriendReminderRecordState.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

// One sent or received reminder in the records panel: direction capsule, contact, message,
// time, state badge and the one action that fits the record (Accept and Reject, add to
// Today or the check mark once added, Withdraw, or "-"). The row changes nothing itself; its
// buttons call the closures the list handed in. Texts are those of the interface language
// and of `now` when the row is built. Names and messages are shown literally.
class FriendReminderRecordRow : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> onAccept;
        std::function<void()> onReject;
        std::function<void()> onWithdraw;
        std::function<void()> onAddTask;
    };

    FriendReminderRecordRow(const FriendReminderRecord& record, bool isAddedToToday, const QDateTime& now,
                            Actions actions, QWidget* parent = nullptr);

    const FriendReminderRecord& record() const { return record_; }
    // Whether the row shows `record` as it would be built now, so a refresh can keep it.
    bool shows(const FriendReminderRecord& record, bool isAddedToToday, const QDateTime& now) const;
    FriendReminderRecordAction action() const { return action_; }
    // The buttons of the action cell, in order (none for the check mark and "-").
    QList<QAbstractButton*> buttons() const { return buttons_; }
    // The texts of the row as shown: direction, name, message, time, state word.
    QStringList texts() const { return texts_; }
    // The tool tip of the action cell's symbol (the add button or the check mark).
    QString actionToolTip() const { return actionToolTip_; }

protected:
    enum class Variant { panel, modal };
    FriendReminderRecordRow(Variant variant, const FriendReminderRecord& record, bool isAddedToToday,
                            const QDateTime& now, Actions actions, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    virtual void paintBackground(QPainter& painter);

private:
    void build(Variant variant, const QDateTime& now);
    QWidget* buildActions(Variant variant);

    // The time and state texts of `now`, in the current language.
    QStringList timeTexts(const QDateTime& now) const;

    FriendReminderRecord record_;
    bool isAddedToToday_ = false;
    FriendReminderRecordAction action_;
    Actions actions_;
    int hairlineIndent_ = 0;
    QList<QAbstractButton*> buttons_;
    QStringList texts_;
    QStringList shownTimeTexts_;
    QString actionToolTip_;
};

} // namespace vellomark
