/*
 * Builds one row in the constructor: a label, a symbol and a stretch that takes the spare width.
 * Title and help stay providers, so their texts can follow the language.
 */
#include "FriendReminders/UI/FriendReminderCardTitle.h"

#include "UI/Accessibility.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>

namespace vellomark {

FriendReminderCardTitle::FriendReminderCardTitle(ui::TextProvider title, const QString& systemImage,
                                                 ui::TextProvider help, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    auto* text =
        new ui::TextLabel(ui::systemFont(14, ui::FontWeight::bold), RootTheme::primaryText(), 1, this);
    text->setText(title);
    // Maximum keeps the label from growing past its text, so the symbol sits right behind it.
    text->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(text, 0, Qt::AlignVCenter);
    auto* symbol = new ui::SymbolView(systemImage, 12, RootTheme::secondaryText(), ui::FontWeight::semibold,
                                      QSize(14, 14), this);
    symbol_ = symbol;
    // Without a help text the symbol gets neither a tooltip nor these accessibility traits.
    if (help) {
        ui::AccessibleTraits traits;
        traits.role = QAccessible::Graphic;
        // Captures title by value, as the function outlives the constructor's parameters. Each
        // call reads the current language.
        traits.name = [title] {
            const AppCopy copy = ui::LanguageSource::shared().copy();
            return copy.pick("About %1", "关于%1").arg(title(copy));
        };
        traits.description = [help] { return help(ui::LanguageSource::shared().copy()); };
        ui::setAccessibleTraits(symbol, std::move(traits));
        ui::applyLanguage(symbol,
                          [symbol, help](const AppCopy& copy) { ui::setPlainToolTip(symbol, help(copy)); });
    }
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

} // namespace vellomark
