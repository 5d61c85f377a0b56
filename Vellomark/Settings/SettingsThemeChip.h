#pragma once

#include "UI/PaintedView.h"

namespace vellomark {

// A flight theme shown as a capsule: selected, enabled or dimmed. It has no action; a screen
// reader hears a read-only radio button, checked when selected. An enabled chip is a Tab stop
// with a focus ring; a dimmed one tells a screen reader why it cannot be chosen.
class SettingsThemeChip : public ui::PaintedView {
    Q_OBJECT
public:
    SettingsThemeChip(const QString& title, bool isSelected, bool isEnabled, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return title_; }
    bool isSelected() const { return selected_; }
    bool isChipEnabled() const { return enabled_; }

    // The chip's text colour, fill, outline and overall opacity.
    QColor textColor() const;
    QColor fillColor() const;
    QColor outlineColor() const;
    qreal chipOpacity() const { return enabled_ ? 1.0 : 0.55; }

private:
    QString title_;
    bool selected_;
    bool enabled_;
};

} // namespace vellomark
