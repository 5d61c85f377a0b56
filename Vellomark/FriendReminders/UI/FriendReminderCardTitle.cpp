#include "FriendReminders/UI/FriendReminderCardTitle.h"

#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>

namespace vellomark {

FriendReminderCardTitle::FriendReminderCardTitle(ui::TextProvider title, const QString& systemImage,
                                                 QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    auto* text =
        new ui::TextLabel(ui::systemFont(14, ui::FontWeight::bold), RootTheme::primaryText(), 1, this);
    text->setText(std::move(title));
    text->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addWidget(new ui::SymbolView(systemImage, 12, RootTheme::secondaryText(), ui::FontWeight::semibold,
                                      QSize(14, 14), this),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
}

} // namespace vellomark
