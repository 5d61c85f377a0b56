/*
 * Lays out one row of title, status pill and either an action button or a chevron, on a card that
 * the row paints itself. The choice between button and chevron is made once in the constructor, so
 * the unused pointer stays null for the row's lifetime. The status is kept as a text provider and
 * evaluated again when the language changes, while the pill's style stays as given.
 */
#include "Settings/SettingsIntegrationRow.h"

#include "Settings/SettingsButtonStyles.h"
#include "Settings/SettingsStatusPill.h"
#include "Settings/SettingsTheme.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

SettingsIntegrationRow::SettingsIntegrationRow(ui::TextProvider title, ui::TextProvider status,
                                               SettingsPillStyle statusStyle,
                                               std::optional<ui::TextProvider> actionTitle,
                                               std::function<void()> action, QWidget* parent)
    : QWidget(parent), status_(std::move(status)), statusStyle_(statusStyle)
{
    // The action button's background is drawn on this card, not under it.
    ui::DecorationUnderlay::markAsDecorationSurface(this);
    // Both parts are needed: a title with an empty function would make a button whose click
    // throws, so such a row gets the chevron.
    const bool hasAction = actionTitle && action;
    title_ = new ui::TextLabel(
        ui::systemFont(17, ui::FontWeight::semibold),
        hasAction ? SettingsTheme::primaryText() : ui::withOpacity(SettingsTheme::primaryText(), 0.92), 1);
    // Copied, not moved, because the button's accessible name below needs the title as well.
    title_->setText(title);
    pill_ = new SettingsStatusPill;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 0, 18, 0);
    layout->setSpacing(14);
    layout->addWidget(title_, 1, Qt::AlignVCenter);
    layout->addWidget(pill_);
    if (hasAction) {
        button_ = new VellomarkModalButton(SettingsButtonStyles::borderless(), *actionTitle);
        // Several rows show the same action: its name says which row it acts on.
        ui::setAccessibleText(button_, [actionTitle = *actionTitle, title](const AppCopy& copy) {
            return ui::actionOn(actionTitle(copy), title(copy));
        });
        // The action is moved into the connection, so the parameter must not be used after this
        // line.
        connect(button_, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        layout->addWidget(button_);
    } else {
        chevron_ = new ui::SymbolView(QStringLiteral("chevron.right"), 13,
                                      ui::withOpacity(SettingsTheme::secondaryText(), 0.58),
                                      ui::FontWeight::bold, QSize(14, 14));
        layout->addWidget(chevron_);
    }
    setFixedHeight(56);
    // The pill takes a finished string, not a provider, so its text is pushed once here and again
    // on each language change.
    refreshTexts();
    ui::applyLanguage(this, [this](const AppCopy&) { refreshTexts(); });
}

void SettingsIntegrationRow::refreshTexts()
{
    pill_->setContent(status_(ui::LanguageSource::shared().copy()), statusStyle_);
}

void SettingsIntegrationRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintRoundedCard(painter, rect(), 8, ui::whiteAt(0.84), SettingsTheme::rule());
}

} // namespace vellomark
