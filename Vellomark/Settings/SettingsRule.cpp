/*
 * Paints a one-unit strip in the theme's rule colour, which a layout may stretch sideways but not
 * in height.
 */
#include "Settings/SettingsRule.h"

#include "Settings/SettingsTheme.h"

#include <QPainter>

namespace vellomark {

SettingsRule::SettingsRule(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsRule::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), SettingsTheme::rule());
}

} // namespace vellomark
