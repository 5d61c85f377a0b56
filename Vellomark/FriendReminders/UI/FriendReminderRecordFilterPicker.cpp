/*
 * Paints a row of equal segments by hand and turns clicks and keyboard picks into one callback.
 * The picker never changes its own selection: pick() reports the wanted filter, and the highlight
 * moves only when the owner answers with setInputs(). Painting, clicks and the keyboard helper all
 * take their geometry from segmentFrame(), so they agree on where a segment lies.
 */
#include "FriendReminders/UI/FriendReminderRecordFilterPicker.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/RootTheme.h"
#include "UI/SegmentKeyboard.h"
#include "UI/Shapes.h"
#include "UI/WheelScrollsPage.h"

#include <QMouseEvent>
#include <QPainter>

namespace vellomark {

FriendReminderRecordFilterPicker::FriendReminderRecordFilterPicker(
    std::function<void(FriendReminderRecordFilter)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect))
{
    setFixedSize(276, 24);
    setCursor(Qt::PointingHandCursor);
    ui::wheelScrollsPage(this);
    // The keyboard helper reads the picker through these functions instead of keeping copies.
    // Until setInputs() has filled the titles the count is 0.
    ui::SegmentKeyboard::Segments segments;
    segments.count = [this] { return static_cast<int>(titles_.size()); };
    segments.rect = [this](int index) { return segmentFrame(index).toAlignedRect(); };
    segments.name = [this](int index) { return titles_.value(index); };
    // The filter's enum value doubles as its segment index, so the enum and
    // kAllFriendReminderRecordFilters must keep the same order.
    segments.selected = [this] { return static_cast<int>(filter_); };
    segments.pick = [this](int index) { pick(index); };
    keyboard_ = new ui::SegmentKeyboard(
        this, std::move(segments),
        [](const AppCopy& copy) { return copy.pick("Reminder direction filter", "提醒方向筛选"); },
        ui::RingShape::roundedRect(5));
}

void FriendReminderRecordFilterPicker::setInputs(FriendReminderRecordFilter filter,
                                                 const QList<FriendReminderRecord>& records)
{
    const AppCopy copy = ui::LanguageSource::shared().copy();
    filter_ = filter;
    titles_.clear();
    for (FriendReminderRecordFilter option : kAllFriendReminderRecordFilters) {
        titles_ << friendReminderRecordFilterTitle(option, copy,
                                                   friendReminderRecordFilterCount(option, records));
    }
    // Comes after the filter and titles are in place, because the helper's functions read both.
    keyboard_->selectionChanged();
    update();
}

QRectF FriendReminderRecordFilterPicker::segmentFrame(int index) const
{
    // Two points are kept free on each side. With three filters a segment is (276 - 4) / 3, about
    // 90.7 wide, and the last starts at about 183.3.
    const qreal segment = (width() - 4.0) / static_cast<qreal>(kAllFriendReminderRecordFilters.size());
    return {2 + segment * index, 2, segment, height() - 4.0};
}

QPoint FriendReminderRecordFilterPicker::segmentCentre(FriendReminderRecordFilter filter) const
{
    return segmentFrame(static_cast<int>(filter)).center().toPoint();
}

void FriendReminderRecordFilterPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 7), ui::blackAt(0.06));
    painter.setFont(ui::systemFont(12, ui::FontWeight::semibold));
    for (int i = 0; i < titles_.size(); ++i) {
        const QRectF frame = segmentFrame(i);
        const bool selected = i == static_cast<int>(filter_);
        if (selected) {
            ui::paintRoundedCard(painter, frame, 5, Qt::white, ui::blackAt(0.08));
        }
        painter.setPen(selected ? RootTheme::primaryText() : RootTheme::secondaryText());
        painter.drawText(frame, Qt::AlignCenter, titles_[i]);
    }
    // Painted last so that no segment covers the focus ring.
    keyboard_->paintRing(painter);
}

// Picking the filter already shown calls nothing, and neither does an index without a title.
void FriendReminderRecordFilterPicker::pick(int index)
{
    if (index < 0 || index >= titles_.size()) {
        return;
    }
    const auto option = kAllFriendReminderRecordFilters[static_cast<std::size_t>(index)];
    if (option != filter_ && onSelect_) {
        onSelect_(option);
    }
}

void FriendReminderRecordFilterPicker::mouseReleaseEvent(QMouseEvent* event)
{
    // The first match wins, so a point on the edge two segments share goes to the left one. The
    // free rim around the segments picks nothing.
    for (int i = 0; i < titles_.size(); ++i) {
        if (segmentFrame(i).contains(event->position())) {
            pick(i);
            return;
        }
    }
}

} // namespace vellomark
