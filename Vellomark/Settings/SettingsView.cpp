#include "Settings/SettingsView.h"

#include "UI/LanguageSource.h"

namespace vellomark {

SettingsView::SettingsView(SettingsPane initialSection, QWidget* parent)
    : QWidget(parent), section_(initialSection)
{
    ui::applyLanguage(this, [this](const AppCopy& copy) { setWindowTitle(copy.pick("Settings", "设置")); });
    setFixedSize(980, 660);
}

} // namespace vellomark
