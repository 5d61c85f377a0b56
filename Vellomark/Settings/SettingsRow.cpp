#include "Settings/SettingsRow.h"

#include "Settings/SettingsTheme.h"
#include "UI/Fonts.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellomark {

SettingsRow::SettingsRow(ui::TextProvider title, ui::TextProvider subtitle, QWidget* accessory,
                         QWidget* parent)
    : QWidget(parent),
      title_(new ui::TextLabel(ui::systemFont(17, ui::FontWeight::bold), SettingsTheme::primaryText(), 2)),
      subtitle_(
          new ui::TextLabel(ui::systemFont(15, ui::FontWeight::semibold), SettingsTheme::secondaryText(), 3)),
      accessory_(accessory)
{
    title_->setText(std::move(title));
    subtitle_->setText(std::move(subtitle));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(5);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 18, 0, 18);
    layout->setSpacing(0);
    layout->addLayout(texts, 1);
    layout->addSpacing(16 + 22);
    if (accessory_) {
        accessory_->setSizePolicy(QSizePolicy::Fixed, accessory_->sizePolicy().verticalPolicy());
        layout->addWidget(accessory_, 0, Qt::AlignVCenter);
    }
    setMinimumHeight(76);
}

} // namespace vellomark
