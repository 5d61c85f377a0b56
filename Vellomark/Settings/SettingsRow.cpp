#include "Settings/SettingsRow.h"

#include "Settings/SettingsMenuButton.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTheme.h"
#include "UI/Accessibility.h"
#include "UI/Fonts.h"
#include "UI/TextLabel.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace vellomark {

namespace {

constexpr int kMinimumHeight = 76;
constexpr int kVerticalPadding = 18;
constexpr int kTextSpacing = 5;
// Between the texts and the control beside them.
constexpr int kAccessoryGap = 16 + 22;
// Between the texts and the control under them.
constexpr int kStackedGap = 12;

} // namespace

SettingsRow::SettingsRow(ui::TextProvider title, ui::TextProvider subtitle, QWidget* accessory,
                         QWidget* parent)
    : QWidget(parent),
      title_(new ui::TextLabel(ui::systemFont(17, ui::FontWeight::bold), SettingsTheme::primaryText(), 2)),
      subtitle_(
          new ui::TextLabel(ui::systemFont(15, ui::FontWeight::semibold), SettingsTheme::secondaryText(), 3)),
      accessory_(accessory)
{
    title_->setText(title);
    subtitle_->setText(subtitle);
    // A switch or a menu has no words of its own: a screen reader names it after the row.
    QWidget* control =
        accessory_ != nullptr && accessory_->focusProxy() != nullptr ? accessory_->focusProxy() : accessory_;
    if (auto* menu = qobject_cast<SettingsMenuButton*>(accessory_)) {
        control = menu->popup();
    }
    if (qobject_cast<QComboBox*>(control) != nullptr) {
        // On Linux a screen reader reads a menu's choice as its name and what it sets from the
        // label beside it that names it as its buddy; that label is not drawn.
        auto* label = new QLabel(control->parentWidget() != nullptr ? control->parentWidget() : this);
        label->setBuddy(control);
        label->hide();
        ui::applyLanguage(label, [label, title](const AppCopy& copy) { label->setText(title(copy)); });
    }
    if (qobject_cast<SettingsSwitch*>(control) != nullptr || qobject_cast<QComboBox*>(control) != nullptr) {
        ui::setAccessibleText(control, std::move(title), std::move(subtitle));
    }
    title_->setParent(this);
    subtitle_->setParent(this);
    if (accessory_ != nullptr) {
        accessory_->setParent(this);
    }
    setMinimumHeight(kMinimumHeight);
}

SettingsRow::Arrangement SettingsRow::arrangementFor(int width) const
{
    const bool hasAccessory = accessory_ != nullptr && !accessory_->isHidden();
    const QSize control = hasAccessory ? accessory_->sizeHint()
                                             .expandedTo(accessory_->minimumSize())
                                             .boundedTo(accessory_->maximumSize())
                                       : QSize(0, 0);
    const auto textsHeight = [this](int textWidth) {
        return title_->heightForWidth(textWidth) + kTextSpacing + subtitle_->heightForWidth(textWidth);
    };
    // Beside the control the title keeps to one line and the subtitle shows whole.
    const auto textsFit = [this](int textWidth) {
        return textWidth > 0 && title_->visibleLineCount(textWidth) <= 1 && !title_->isTruncated(textWidth) &&
               !subtitle_->isTruncated(textWidth);
    };
    Arrangement result;
    const int besideWidth = width - (hasAccessory ? kAccessoryGap + control.width() : 0);
    result.stacked = hasAccessory && !textsFit(besideWidth);
    if (!result.stacked) {
        const int textWidth = std::max(0, besideWidth);
        const int texts = textsHeight(textWidth);
        result.height = std::max(kMinimumHeight, 2 * kVerticalPadding + std::max(texts, control.height()));
        const int textsTop = (result.height - texts) / 2;
        const int titleHeight = title_->heightForWidth(textWidth);
        result.title = QRect(0, textsTop, textWidth, titleHeight);
        result.subtitle =
            QRect(0, textsTop + titleHeight + kTextSpacing, textWidth, subtitle_->heightForWidth(textWidth));
        result.accessory = QRect(width - control.width(), (result.height - control.height()) / 2,
                                 control.width(), control.height());
        return result;
    }
    // The control under the texts, which take the whole width.
    const int titleHeight = title_->heightForWidth(width);
    result.title = QRect(0, kVerticalPadding, width, titleHeight);
    result.subtitle =
        QRect(0, result.title.bottom() + 1 + kTextSpacing, width, subtitle_->heightForWidth(width));
    result.accessory = QRect(0, result.subtitle.bottom() + 1 + kStackedGap, std::min(control.width(), width),
                             control.height());
    result.height = std::max(kMinimumHeight, result.accessory.bottom() + 1 + kVerticalPadding);
    return result;
}

QSize SettingsRow::sizeHint() const
{
    const bool hasAccessory = accessory_ != nullptr && !accessory_->isHidden();
    const int texts = std::max(title_->sizeHint().width(), subtitle_->sizeHint().width());
    const int width = texts + (hasAccessory ? kAccessoryGap + accessory_->sizeHint().width() : 0);
    return {width, heightForWidth(width)};
}

QSize SettingsRow::minimumSizeHint() const
{
    const bool hasAccessory = accessory_ != nullptr && !accessory_->isHidden();
    return {hasAccessory ? accessory_->minimumSizeHint().width() : 0, kMinimumHeight};
}

int SettingsRow::heightForWidth(int width) const
{
    return arrangementFor(width).height;
}

bool SettingsRow::event(QEvent* event)
{
    // The labels and the control ask for a new layout when their texts or sizes change.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void SettingsRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SettingsRow::place()
{
    const Arrangement arrangement = arrangementFor(width());
    title_->setGeometry(arrangement.title);
    subtitle_->setGeometry(arrangement.subtitle);
    if (accessory_ != nullptr) {
        accessory_->setGeometry(arrangement.accessory);
    }
}

} // namespace vellomark
