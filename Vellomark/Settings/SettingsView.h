#pragma once

#include <QWidget>

namespace vellomark {

enum class SettingsPane { General, Privacy, Flight, Agents, Shortcuts, Export };

// The settings window, opened on one pane. Its title follows the interface language.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsView(SettingsPane initialSection, QWidget* parent = nullptr);

    SettingsPane section() const { return section_; }

private:
    SettingsPane section_;
};

} // namespace vellomark
