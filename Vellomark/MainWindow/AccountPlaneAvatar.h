#pragma once

#include <QWidget>

namespace vellomark {

// The sidebar's round avatar: a black disc with the still pixel aeroplane centred on it.
class AccountPlaneAvatar final : public QWidget {
    Q_OBJECT

public:
    AccountPlaneAvatar(qreal size, qreal planeWidth, QWidget* parent = nullptr);

    // Where the aeroplane is drawn: `planeWidth` wide, 0.45 of that high but at least 18,
    // centred in the avatar.
    QRectF planeFrame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
    qreal planeWidth_;
};

} // namespace vellomark
