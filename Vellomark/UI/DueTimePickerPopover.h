#pragma once

#include "UI/LanguageSource.h"
#include "UI/PopoverPresenter.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QPointer>
#include <QTimeZone>

#include <functional>

namespace vellomark {

// The popover in which a due date and time is chosen: the heading "Choose date and time", a
// compact date-and-time picker in the user's locale and a "Confirm" button that only closes
// the popover. Every change of the picker is reported at once, so closing the popover in any
// way keeps what was picked.
struct DueTimePickerPopover {
    QPointer<ui::PopoverPresenter> popover;
    QPointer<QDateTimeEdit> picker;
    QPointer<QAbstractButton> confirm;

    // Opens under `anchor`, `width` points wide with 16 points of padding, showing `dueAt`
    // (when valid), with the keyboard in the picker; `onPick` gets each picked value in local
    // time.
    static DueTimePickerPopover show(QWidget* anchor, int width, const QDateTime& dueAt,
                                     ui::LanguageSource& language,
                                     std::function<void(const QDateTime&)> onPick);

    // The due time a picker opened on an item without one starts from: `held` while it is
    // still ahead of `now`, otherwise the next whole hour after `now` in `zone`, so that
    // confirming at once never gives a time already past.
    static QDateTime startingDueTime(const QDateTime& held, const QDateTime& now,
                                     const QTimeZone& zone = QTimeZone::systemTimeZone());
};

} // namespace vellomark
