#pragma once

#include "Settings/Core/SettingsPillStyle.h"
#include "UI/LanguageSource.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vellomark {

class SettingsStatusPill;
class VellomarkModalButton;
namespace ui {
class SymbolView;
class TextLabel;
} // namespace ui

// An outside service or export format: its name, a status pill, and either an action button
// or a chevron (when it has no action or no action title). 56 points high on a white card.
// The action button is named with the row ("Copy CSV Export").
class SettingsIntegrationRow : public QWidget {
    Q_OBJECT
public:
    SettingsIntegrationRow(ui::TextProvider title, ui::TextProvider status, SettingsPillStyle statusStyle,
                           std::optional<ui::TextProvider> actionTitle, std::function<void()> action,
                           QWidget* parent = nullptr);

    // The action button, or null when the row shows the chevron.
    VellomarkModalButton* actionButton() const { return button_; }
    ui::SymbolView* chevron() const { return chevron_; }
    ui::TextLabel* titleLabel() const { return title_; }
    SettingsStatusPill* statusPill() const { return pill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshTexts();

    ui::TextProvider status_;
    SettingsPillStyle statusStyle_;
    ui::TextLabel* title_ = nullptr;
    SettingsStatusPill* pill_ = nullptr;
    VellomarkModalButton* button_ = nullptr;
    ui::SymbolView* chevron_ = nullptr;
};

} // namespace vellomark
