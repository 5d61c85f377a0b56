#pragma once

#include "FriendReminders/Core/FriendReminderRecordFilter.h"

#include <QWidget>

#include <functional>

namespace vellomark {

namespace ui {
class SegmentKeyboard;
}

// The small segmented picker of the record direction: All, Received, Sent, each with the
// number of records it keeps. A click on another segment, or Space or Return on the segment
// the arrow keys moved to, calls `onSelect`; setInputs() only shows values.
class FriendReminderRecordFilterPicker : public QWidget {
    Q_OBJECT

public:
    explicit FriendReminderRecordFilterPicker(std::function<void(FriendReminderRecordFilter)> onSelect,
                                              QWidget* parent = nullptr);

    void setInputs(FriendReminderRecordFilter filter, const QList<FriendReminderRecord>& records);
    FriendReminderRecordFilter filter() const { return filter_; }
    QStringList titles() const { return titles_; }
    // The centre of a segment, for clicks in tests.
    QPoint segmentCentre(FriendReminderRecordFilter filter) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF segmentFrame(int index) const;
    void pick(int index);

    std::function<void(FriendReminderRecordFilter)> onSelect_;
    FriendReminderRecordFilter filter_ = FriendReminderRecordFilter::all;
    QStringList titles_;
    ui::SegmentKeyboard* keyboard_ = nullptr;
};

} // namespace vellomark
