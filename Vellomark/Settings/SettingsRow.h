#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

namespace ui {
class TextLabel;
}

// One setting: a bold title over a subtitle on the left, the control (accessory) on the
// right at its natural width; at least 76 points high. A switch or menu accessory is named
// for a screen reader by the title, and described by the subtitle.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(ui::TextProvider title, ui::TextProvider subtitle, QWidget* accessory,
                QWidget* parent = nullptr);

    QWidget* accessory() const { return accessory_; }
    ui::TextLabel* titleLabel() const { return title_; }
    ui::TextLabel* subtitleLabel() const { return subtitle_; }

private:
    ui::TextLabel* title_;
    ui::TextLabel* subtitle_;
    QWidget* accessory_;
};

} // namespace vellomark
