#include "Settings/SettingsSegmentedPicker.h"

#include "Settings/SettingsTheme.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/WheelScrollsPage.h"

#include <QMouseEvent>
#include <QPainter>

namespace vellomark {

SettingsSegmentedPicker::SettingsSegmentedPicker(QStringList titles, int width,
                                                 std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)), onSelect_(std::move(onSelect))
{
    setFixedSize(width, 30);
    setCursor(Qt::PointingHandCursor);
    ui::wheelScrollsPage(this);
}

void SettingsSegmentedPicker::setSelectedIndex(int index)
{
    selected_ = index;
    update();
}

QRectF SettingsSegmentedPicker::segmentFrame(int index) const
{
    const qreal segment = (width() - 4.0) / std::max<qsizetype>(1, titles_.size());
    return {2 + segment * index, 2, segment, height() - 4.0};
}

QPoint SettingsSegmentedPicker::segmentCentre(int index) const
{
    return segmentFrame(index).center().toPoint();
}

void SettingsSegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(rect(), 8), ui::blackAt(0.06));
    painter.setFont(ui::systemFont(14, ui::FontWeight::semibold));
    for (int i = 0; i < titles_.size(); ++i) {
        const QRectF frame = segmentFrame(i);
        if (i == selected_) {
            ui::paintRoundedCard(painter, frame, 6, Qt::white, ui::blackAt(0.08));
        }
        painter.setPen(i == selected_ ? SettingsTheme::primaryText() : SettingsTheme::secondaryText());
        painter.drawText(frame, Qt::AlignCenter, titles_[i]);
    }
}

void SettingsSegmentedPicker::mouseReleaseEvent(QMouseEvent* event)
{
    for (int i = 0; i < titles_.size(); ++i) {
        if (segmentFrame(i).contains(event->position()) && i != selected_) {
            setSelectedIndex(i);
            if (onSelect_) {
                onSelect_(i);
            }
            return;
        }
    }
}

} // namespace vellomark
