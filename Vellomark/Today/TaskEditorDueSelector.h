#pragma once

#include "Core/Clock.h"
#include "UI/DueTimePickerPopover.h"
#include "UI/LanguageSource.h"

#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

class QAbstractButton;

namespace vellomark {

namespace ui {
class SymbolButton;
}

// The task editor's due row: "Today" (18:00 today), "Tomorrow" (09:00 tomorrow) and "Choose
// date and time" (a popover with a picker), each shown selected when the due time falls on
// its day, and, while a due time is set, a button that clears it (the time itself is kept for
// the picker). Every change is reported through `changed`. A screen reader hears the three as
// radio buttons of the group "Due", the one selected checked.
class TaskEditorDueSelector : public QWidget {
    Q_OBJECT
public:
    TaskEditorDueSelector(const Clock& clock, ui::LanguageSource& language, QWidget* parent = nullptr);
    ~TaskEditorDueSelector() override;

    // The row's title, "Due", which also names the group.
    static QString title(const AppCopy& copy);

    void setValue(bool hasDueAt, const QDateTime& dueAt);
    bool hasDueAt() const { return hasDueAt_; }
    QDateTime dueAt() const { return dueAt_; }
    // The zone whose days the buttons follow (the system's by default).
    void setTimeZone(const QTimeZone& zone);

    bool isTodaySelected() const;
    bool isTomorrowSelected() const;
    bool isChooseSelected() const;

    QAbstractButton* todayButton() const;
    QAbstractButton* tomorrowButton() const;
    QAbstractButton* chooseButton() const;
    QAbstractButton* clearButton() const;
    bool isCustomDuePopoverPresented() const { return popover_.popover != nullptr; }
    const DueTimePickerPopover& popover() const { return popover_; }

signals:
    void changed(bool hasDueAt, const QDateTime& dueAt);

private:
    class DueButton;

    void set(bool hasDueAt, const QDateTime& dueAt);
    void openPopover();
    void refresh();

    const Clock& clock_;
    ui::LanguageSource& language_;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    bool hasDueAt_ = false;
    QDateTime dueAt_;
    DueButton* today_ = nullptr;
    DueButton* tomorrow_ = nullptr;
    DueButton* choose_ = nullptr;
    ui::SymbolButton* clear_ = nullptr;
    DueTimePickerPopover popover_;
};

} // namespace vellomark
