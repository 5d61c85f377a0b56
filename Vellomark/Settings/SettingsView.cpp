#include "Settings/SettingsView.h"

#include "App/AppEnvironment.h"
#include "Core/AppCopy.h"

namespace vellomark {

SettingsView::SettingsView(AppEnvironment& environment, SettingsPane initialSection, QWidget* parent)
    : QWidget(parent), environment_(environment), section_(initialSection)
{
    const AppCopy copy{environment_.settingsStore().settings().language};
    setWindowTitle(copy.pick("Settings", "设置"));
    setFixedSize(980, 660);
}

} // namespace vellomark
