#pragma once

#include <QWidget>

namespace vellomark {

// The measures of the records table, in the panel and in the modal; the content column takes
// the width left over.
struct FriendReminderRecordColumns {
    int direction;
    int target;
    int time;
    int status;
    int action;
    int spacing;
    int horizontalPadding;
    // In a narrow table the direction column (its badge names the friend) gives way down to
    // this, and the target column down to two fifths; the content column takes what the others
    // leave, but never less than its minimum.
    int directionMinimum = 76;
    int contentMinimum = 56;

    static const FriendReminderRecordColumns& panel();
    static const FriendReminderRecordColumns& modal();
    // The action column's width in the interface language: the column, or what Accept and
    // Reject side by side need when that is more, so that every row keeps the same columns.
    int actionWidth() const;
};

// The column titles of the records panel's table, with a hairline under them.
class FriendReminderRecordsHeader : public QWidget {
    Q_OBJECT

public:
    explicit FriendReminderRecordsHeader(QWidget* parent = nullptr);

    // Room kept free at the trailing end, over the list's scroll bar.
    void setTrailingInset(int inset);

protected:
    enum class Variant { panel, modal };
    FriendReminderRecordsHeader(Variant variant, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

private:
    Variant variant_;
    int padding_ = 0;
};

} // namespace vellomark
