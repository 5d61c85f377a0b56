#include "Settings/SettingsMenuButton.h"

#include "UI/FocusRing.h"

#include <QHBoxLayout>

#include <algorithm>

namespace vellomark {

SettingsMenuButton::SettingsMenuButton(int width, QWidget* parent)
    : QWidget(parent), popup_(new SettingsPopupButton)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(popup_);
    popup_->setFixedSize(std::max(width, 150), 34);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The pop-up is the menu's one control: the row names it after what it sets and a screen
    // reader reads the choice as its value. This holder is no focus proxy, so it never reports
    // the focus beside it.
    ui::registerFocusRing(popup_, ui::RingShape::roundedRect(7));
}

void SettingsMenuButton::update(SettingsMenuSelection selection, QList<SettingsMenuOption> options)
{
    selection_ = selection;
    options_ = options;
    popup_->update(std::move(selection), std::move(options));
}

QString SettingsMenuButton::selectedTitle() const
{
    const QVariant current = selection_.get ? selection_.get() : QVariant();
    const auto found = std::find_if(options_.begin(), options_.end(), [&](const SettingsMenuOption& option) {
        return option.value == current;
    });
    return found == options_.end() ? QString() : found->title;
}

} // namespace vellomark
