#pragma once

#include "Settings/Core/SettingsPane.h"

#include <QAbstractButton>

namespace vellomark {

// One pane in the settings sidebar: its symbol and title, 48 points high, accent on a light
// blue rounded rectangle when selected, faintly filled while the pointer is over it.
class SettingsPaneButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsPaneButton(SettingsPane section, QWidget* parent = nullptr);

    SettingsPane section() const { return section_; }
    void setTitle(const QString& title);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }
    // The fill behind the label now (transparent when none).
    QColor backgroundColor() const;
    QColor foregroundColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SettingsPane section_;
    bool selected_ = false;
    bool hovering_ = false;
};

} // namespace vellomark
