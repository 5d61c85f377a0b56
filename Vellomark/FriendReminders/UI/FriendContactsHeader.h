#pragma once

#include <QWidget>

namespace vellomark {

// The measures of the contacts table, in the panel and in the modal; headers and rows share
// them so that every cell stands under its column title.
struct FriendContactColumns {
    int contact;
    int mayRemind;
    int mayBeReminded;
    int today;
    int status;
    int minimumSpacer;
    int actions;
    int spacing;
    int horizontalPadding;

    static const FriendContactColumns& panel();
    static const FriendContactColumns& modal();
};

// The column titles of the contacts panel's table, with a hairline under them.
class FriendContactsHeader : public QWidget {
    Q_OBJECT

public:
    explicit FriendContactsHeader(QWidget* parent = nullptr);

    // Room kept free at the trailing end, over the list's scroll bar.
    void setTrailingInset(int inset);

protected:
    enum class Variant { panel, modal };
    FriendContactsHeader(Variant variant, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

private:
    Variant variant_;
    int padding_ = 0;
};

} // namespace vellomark
