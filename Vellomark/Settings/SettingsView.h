#pragma once

#include <QWidget>

namespace vellomark {

class AppEnvironment;

enum class SettingsPane { General, Privacy, Flight, Agents, Shortcuts, Export };

class SettingsView final : public QWidget {
    Q_OBJECT

public:
    SettingsView(AppEnvironment& environment, SettingsPane initialSection, QWidget* parent = nullptr);

    SettingsPane section() const { return section_; }

private:
    AppEnvironment& environment_;
    SettingsPane section_;
};

} // namespace vellomark
