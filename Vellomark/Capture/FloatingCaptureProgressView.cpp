#include "Capture/FloatingCaptureProgressView.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkTheme.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vellomark {

// The indeterminate indicator: twelve spokes, the brightest one turning.
class FloatingCaptureProgressView::Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
    {
        setFixedSize(32, 32);
        timer_->setInterval(83);
        connect(timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % kSpokes;
            update();
        });
        timer_->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int spoke = 0; spoke < kSpokes; ++spoke) {
            const int age = (step_ - spoke + kSpokes) % kSpokes;
            const double opacity = 0.85 - 0.06 * age;
            painter.save();
            painter.rotate(spoke * 360.0 / kSpokes);
            painter.setPen(QPen(ui::blackAt(std::max(0.15, opacity)), 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -7), QPointF(0, -13));
            painter.restore();
        }
    }

private:
    static constexpr int kSpokes = 12;
    QTimer* timer_;
    int step_ = 0;
};

FloatingCaptureProgressView::FloatingCaptureProgressView(const QString& message, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("floatingCaptureProgressView"));
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new Spinner(this), 0, Qt::AlignHCenter);
    message_ = new ui::TextLabel(ui::systemFont(15, ui::FontWeight::semibold), VellomarkTheme::primaryText(),
                                 1, this);
    message_->setAlignment(Qt::AlignHCenter);
    message_->setText(message);
    column->addWidget(message_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString FloatingCaptureProgressView::message() const
{
    return message_->text();
}

} // namespace vellomark
