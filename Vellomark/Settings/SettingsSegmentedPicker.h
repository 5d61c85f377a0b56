#pragma once

#include "UI/LanguageSource.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace vellomark {

namespace ui {
class SegmentKeyboard;
}

// Equal segments side by side, the selected one raised on white. A click on another
// segment, or Space or Return on the segment the arrow keys moved to, calls `onSelect` with
// its index; setSelectedIndex() only shows a value. A screen reader hears a group named
// `name` of one radio button per segment.
class SettingsSegmentedPicker : public QWidget {
    Q_OBJECT
public:
    SettingsSegmentedPicker(QStringList titles, int width, std::function<void(int)> onSelect,
                            ui::TextProvider name, QWidget* parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    // The centre of a segment, for clicks in tests.
    QPoint segmentCentre(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF segmentFrame(int index) const;
    void pick(int index);

    QStringList titles_;
    std::function<void(int)> onSelect_;
    int selected_ = -1;
    ui::SegmentKeyboard* keyboard_ = nullptr;
};

} // namespace vellomark
