/*
 * Paints the segments by hand and sends mouse and keyboard picks down one path: pick() checks the
 * index, setSelectedIndex() stores it and tells the keyboard helper, then the callback runs.
 * segmentFrame() supplies the geometry for painting, hit testing and the keyboard helper, so the
 * three agree.
 */
#include "Settings/SettingsSegmentedPicker.h"

#include "Settings/SettingsTheme.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/SegmentKeyboard.h"
#include "UI/Shapes.h"
#include "UI/WheelScrollsPage.h"

#include <QMouseEvent>
#include <QPainter>

namespace vellomark {

SettingsSegmentedPicker::SettingsSegmentedPicker(QStringList titles, int width,
                                                 std::function<void(int)> onSelect, ui::TextProvider name,
                                                 QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)), onSelect_(std::move(onSelect))
{
    setFixedSize(width, 30);
    setCursor(Qt::PointingHandCursor);
    ui::wheelScrollsPage(this);
    ui::SegmentKeyboard::Segments segments;
    segments.count = [this] { return static_cast<int>(titles_.size()); };
    segments.rect = [this](int index) { return segmentFrame(index).toAlignedRect(); };
    segments.name = [this](int index) { return titles_.value(index); };
    segments.selected = [this] { return selected_; };
    segments.pick = [this](int index) { pick(index); };
    keyboard_ =
        new ui::SegmentKeyboard(this, std::move(segments), std::move(name), ui::RingShape::roundedRect(6));
}

void SettingsSegmentedPicker::setSelectedIndex(int index)
{
    // The helper hears of real changes, not repeats. The index isn't range-checked: one outside
    // the titles, like the initial -1, paints no segment as selected.
    if (selected_ != index) {
        selected_ = index;
        keyboard_->selectionChanged();
    }
    update();
}

void SettingsSegmentedPicker::pick(int index)
{
    if (index < 0 || index >= titles_.size() || index == selected_) {
        return;
    }
    // The selection moves before the callback, so code run by it already reads the new index.
    setSelectedIndex(index);
    if (onSelect_) {
        onSelect_(index);
    }
}

QRectF SettingsSegmentedPicker::segmentFrame(int index) const
{
    // With width 210 and two titles a segment is (210 - 4) / 2 = 103 wide, so the frames start at
    // 2 and 105. The max() avoids a division by zero without titles.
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
    keyboard_->paintRing(painter);
}

void SettingsSegmentedPicker::mouseReleaseEvent(QMouseEvent* event)
{
    // A release on the 2-unit border picks nothing; on a shared edge the left segment wins.
    for (int i = 0; i < titles_.size(); ++i) {
        if (segmentFrame(i).contains(event->position())) {
            pick(i);
            return;
        }
    }
}

} // namespace vellomark
