/*
 * Draws an information banner: a symbol beside a text that takes the remaining width, over a
 * rounded fill painted by the widget itself.
 */
#include "Settings/SettingsInfoBanner.h"

#include "Settings/SettingsTheme.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

// The label and the symbol are created without a parent; adding them to the layout makes this
// widget their owner.
SettingsInfoBanner::SettingsInfoBanner(const QString& systemImage, ui::TextProvider text, QWidget* parent)
    : QWidget(parent),
      text_(new ui::TextLabel(ui::systemFont(16, ui::FontWeight::semibold), SettingsTheme::accent(), 0))
{
    text_->setText(std::move(text));
    auto* symbol =
        new ui::SymbolView(systemImage, 17, SettingsTheme::accent(), ui::FontWeight::semibold, QSize(22, 22));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);
    // Aligned to the top so that the symbol stays by the first line when the text wraps.
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(text_, 1);
}

void SettingsInfoBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(rect(), 8), SettingsTheme::selectedFill());
}

} // namespace vellomark
