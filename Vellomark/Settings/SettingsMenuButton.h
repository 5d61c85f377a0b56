#pragma once

#include "Settings/SettingsPopupButton.h"

#include <QWidget>

#include <array>

namespace vellomark {

// A settings menu: the pop-up control, at least 150 by 34 points (or the given width). The
// pop-up is named by the row that holds the menu and reads the selected option's title as its
// value; this holder has no name of its own.
class SettingsMenuButton : public QWidget {
    Q_OBJECT
public:
    explicit SettingsMenuButton(int width = 150, QWidget* parent = nullptr);

    void update(SettingsMenuSelection selection, QList<SettingsMenuOption> options);
    QString selectedTitle() const;
    SettingsPopupButton* popup() const { return popup_; }

private:
    SettingsMenuSelection selection_;
    QList<SettingsMenuOption> options_;
    SettingsPopupButton* popup_;
};

// The options of an enumeration, each titled by `title`.
template <typename Enum, std::size_t N, typename Title>
QList<SettingsMenuOption> settingsMenuOptions(const std::array<Enum, N>& values, Title title)
{
    QList<SettingsMenuOption> options;
    for (Enum value : values) {
        options.append({QVariant::fromValue(static_cast<int>(value)), title(value)});
    }
    return options;
}

} // namespace vellomark
