#pragma once

#include "UI/LanguageSource.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace vellomark {

namespace ui {
class TextLabel;
}

// A setting with a switch: title and one-line subtitle, then the switch. The row never
// turns its switch itself: a click reports the new value and the caller hands the value
// it wants shown back through setOn().
class FriendSettingsToggleRow : public QWidget {
    Q_OBJECT

public:
    FriendSettingsToggleRow(ui::TextProvider title, ui::TextProvider subtitle,
                            std::function<void(bool)> onChange, QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const;
    QAbstractButton* toggle() const { return switch_; }
    ui::TextLabel* subtitleLabel() const { return subtitle_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitSubtitle();

    QAbstractButton* switch_ = nullptr;
    ui::TextLabel* subtitle_ = nullptr;
};

} // namespace vellomark
