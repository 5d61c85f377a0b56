/*
 * Builds the popover's content (heading, date and time field, confirm button), shows it at the
 * anchor and hands the parts back to the caller. A choice is reported through onPick at each
 * change of the field, so the confirm button has nothing to deliver and only closes the popover. A
 * separate helper works out a starting time from a held one and the current time.
 */
#include "UI/DueTimePickerPopover.h"

#include "Core/InterfaceLocale.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/PopupStyles.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"
#include "UI/WheelScrollsPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr int kPadding = 16;

// The popover's confirm button: a small bordered button in the accent.
VellomarkModalButtonLook prominentLook(const VellomarkModalButtonState& state)
{
    VellomarkModalButtonLook look;
    look.labelColor = Qt::white;
    // Pressing is the only state that alters this look: the fill drops to 86 percent of the
    // accent's opacity.
    look.fill = ui::withOpacity(VellomarkTheme::accent(), state.pressed ? 0.86 : 1.0);
    look.outline = Qt::transparent;
    look.shadowColor = Qt::transparent;
    return look;
}

const VellomarkModalButtonStyle kProminentStyle{{13, ui::FontWeight::semibold, 12, 28, 7, 0, 0},
                                                &prominentLook};

QString pickerStyleSheet()
{
    const QColor text = VellomarkTheme::primaryText();
    const QColor stroke = VellomarkModalTheme::controlStroke();
    // The stroke is spelled out by component because QColor::name() gives only red, green and blue
    // and would lose its alpha. The text colour goes through name(), so it is drawn opaque.
    return QStringLiteral(
               "QDateTimeEdit { background: white; color: %1; border: 1px solid rgba(%2, %3, %4, %5);"
               " border-radius: 6px; padding: 4px 6px; }"
               "QDateTimeEdit::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
               " width: 18px; border: none; }"
               "QDateTimeEdit::down-arrow { image: url(:/vellomark/symbols/chevron.down.svg);"
               " width: 10px; height: 10px; }")
        .arg(text.name())
        .arg(stroke.red())
        .arg(stroke.green())
        .arg(stroke.blue())
        .arg(stroke.alpha());
}

} // namespace

// onPick must hold a function: it is called without a check, and an empty one would throw at the
// first change.
DueTimePickerPopover DueTimePickerPopover::show(QWidget* anchor, int width, const QDateTime& dueAt,
                                                ui::LanguageSource& language,
                                                std::function<void(const QDateTime&)> onPick)
{
    DueTimePickerPopover result;
    auto* content = new QWidget();
    // The width passed in includes the padding that the options add around the content below: 300
    // leaves 268 for the content.
    content->setFixedWidth(width - 2 * kPadding);
    // The confirm button's background is drawn on the popover's content, not under the bubble.
    ui::DecorationUnderlay::markAsDecorationSurface(content);
    // The popover is announced by its heading.
    ui::setAccessibleText(
        content, [](const AppCopy& copy) { return copy.pick("Choose date and time", "选择日期和时间"); }, {},
        language);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* title = new ui::TextLabel(ui::systemFont(14, ui::FontWeight::bold), VellomarkTheme::primaryText(),
                                    1, content);
    title->setText([](const AppCopy& copy) { return copy.pick("Choose date and time", "选择日期和时间"); },
                   language);
    column->addWidget(title);

    auto* picker = new QDateTimeEdit(content);
    ui::wheelScrollsPage(picker);
    picker->setCalendarPopup(true);
    picker->setTimeSpec(Qt::LocalTime);
    // In the interface language, not the desktop's locale: no month name of another
    // language, and hour and minute as the task lists show them.
    picker->setLocale(interfaceLocale(language.copy().language));
    // Language is read once for the locale and this format, so the field keeps the language the
    // popover was opened in.
    picker->setDisplayFormat(dateAndTimeFieldFormat(language.copy().language));
    picker->setFont(ui::systemFont(13, ui::FontWeight::medium));
    picker->setStyleSheet(pickerStyleSheet());
    // The calendar widget exists only with the calendar popup switched on and a date section in
    // the display format, so both must be set before this.
    ui::applyCalendarStyle(picker->calendarWidget());
    ui::registerFocusRing(picker, ui::RingShape::roundedRect(6));
    ui::setAccessibleText(
        picker, [](const AppCopy& copy) { return copy.pick("Due date and time", "截止日期和时间"); }, {},
        language);
    // An invalid time leaves the field at its own default. A valid one is shown in local time, to
    // match the time spec set above.
    if (dueAt.isValid()) {
        picker->setDateTime(dueAt.toLocalTime());
    }
    // Connected after the starting value is set, so that opening the popover does not count as a
    // pick. The field is also the context object, so the connection ends with it.
    QObject::connect(picker, &QDateTimeEdit::dateTimeChanged, picker,
                     [onPick = std::move(onPick)](const QDateTime& value) { onPick(value); });
    column->addWidget(picker);
    result.picker = picker;

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the free space and pushes the button to the trailing edge.
    buttons->addStretch(1);
    auto* confirm = new VellomarkModalButton(kProminentStyle, QString(), content);
    confirm->setLocalizedText([](const AppCopy& copy) { return copy.pick("Confirm", "确认"); }, language);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    result.confirm = confirm;

    ui::PopoverOptions options;
    options.padding = kPadding;
    // The popover puts the keyboard in the picker, its first field, on the day, so that the
    // arrows move the date a day at a time.
    result.popover = ui::PopoverPresenter::show(anchor, content, options);
    // Section indexes follow the display format, which depends on the language, so the day is
    // searched for instead of assumed at a fixed place. A format without a day leaves the current
    // section as it is.
    for (int i = 0; i < picker->sectionCount(); ++i) {
        if (picker->sectionAt(i) == QDateTimeEdit::DaySection) {
            picker->setCurrentSectionIndex(i);
            break;
        }
    }
    // The guarded pointer turns null when the popover is destroyed, so a late click does nothing.
    const QPointer<ui::PopoverPresenter> popover = result.popover;
    QObject::connect(confirm, &QAbstractButton::clicked, confirm, [popover] {
        if (popover != nullptr) {
            popover->close();
        }
    });
    return result;
}

// Keeps a held time that is still to come, unchanged; otherwise gives the next full hour, in UTC.
QDateTime DueTimePickerPopover::startingDueTime(const QDateTime& held, const QDateTime& now,
                                                const QTimeZone& zone)
{
    // Strictly later: a held time equal to now is replaced. Qt compares the instants, so the two
    // may be in different zones.
    if (held.isValid() && held > now) {
        return held;
    }
    const QDateTime local = now.toTimeZone(zone);
    // The minutes are cut in the given zone, not in UTC, because a zone offset by half an hour has
    // its full hours at half past in UTC.
    const QDateTime hour(local.date(), QTime(local.time().hour(), 0), zone);
    // 14:35 is cut to 14:00 and becomes 15:00; exactly 14:00 also becomes 15:00, so the result is
    // not the present moment. 23:20 carries over to midnight of the next day.
    return hour.addSecs(3600).toUTC();
}

} // namespace vellomark
