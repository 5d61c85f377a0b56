#pragma once

#include "Settings/Core/SettingsPane.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace vellomark {

class SettingsPaneButton;
namespace ui {
class KeyboardGroup;
}

// The settings window's sidebar: one button per pane in pane order, 210 points wide. A click
// selects the pane through `onSelect`; the window tells it which pane is selected. The keyboard
// reaches the selected pane's button with Tab and moves between the panes with Up and Down.
class SettingsPaneSidebar : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPaneSidebar(std::function<void(SettingsPane)> onSelect, QWidget* parent = nullptr);

    void setSelectedSection(SettingsPane pane);
    SettingsPaneButton* button(SettingsPane pane) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SettingsPaneButton*> buttons_;
    ui::KeyboardGroup* group_ = nullptr;
};

} // namespace vellomark
