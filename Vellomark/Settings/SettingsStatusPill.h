#pragma once

#include "Settings/Core/SettingsPillStyle.h"
#include "UI/PaintedView.h"

namespace vellomark {

// A short status in a capsule: 13 pt bold, 10 points of padding, 26 points high, coloured
// by its style.
class SettingsStatusPill : public ui::PaintedView {
    Q_OBJECT
public:
    explicit SettingsStatusPill(QWidget* parent = nullptr);

    void setContent(const QString& title, SettingsPillStyle style);
    QString title() const { return title_; }
    SettingsPillStyle style() const { return style_; }

private:
    QString title_;
    SettingsPillStyle style_ = SettingsPillStyle::Neutral;
};

} // namespace vellomark
