#pragma once

#include <QWidget>

namespace vellomark {

// The white frame around a field of the candidate inspector: the content padded 12 points
// left and right and 8 top and bottom, as wide as it is offered and at least `minHeight`
// tall, placed at the given vertical alignment, on a white rounded card with a hairline.
// The keyboard's focus ring of a field inside is drawn round the card.
class CandidateFieldContainer : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`. `alignment` is Qt::AlignVCenter or Qt::AlignTop.
    CandidateFieldContainer(qreal minHeight, Qt::Alignment alignment, QWidget* content,
                            QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    qreal minHeight() const { return minHeight_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
    qreal minHeight_;
};

} // namespace vellomark
