#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

namespace vellomark {

// Equal segments side by side, the selected one raised on white. A click on another
// segment calls `onSelect` with its index; setSelectedIndex() only shows a value.
class SettingsSegmentedPicker : public QWidget {
    Q_OBJECT
public:
    SettingsSegmentedPicker(QStringList titles, int width, std::function<void(int)> onSelect,
                            QWidget* parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    // The centre of a segment, for clicks in tests.
    QPoint segmentCentre(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF segmentFrame(int index) const;

    QStringList titles_;
    std::function<void(int)> onSelect_;
    int selected_ = -1;
};

} // namespace vellomark
