#pragma once

#include "UI/TextLabel.h"

namespace vellomark {

// The title at the top of a settings pane: 25 pt bold, primary text.
class SettingsPaneTitle : public ui::TextLabel {
    Q_OBJECT
public:
    explicit SettingsPaneTitle(ui::TextProvider title, QWidget* parent = nullptr);
};

} // namespace vellomark
