#pragma once

#include "Core/Clock.h"
#include "UI/LanguageSource.h"
#include "UI/PopoverPresenter.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QPointer>
#include <QWidget>

namespace vellomark {

namespace ui {
class SymbolButton;
class TextLabel;
} // namespace ui

// The due row of the candidate inspector: a calendar mark, the due text ("Not set", "Today",
// "Tomorrow" or the date and time in the user's locale), a button that clears the due date
// (the date itself is kept for the next time) and a button that sets it and opens a popover
// with a date-and-time picker. Every change is reported through `changed`.
class ConfirmationDueSelector : public QWidget {
    Q_OBJECT
public:
    ConfirmationDueSelector(const Clock& clock, ui::LanguageSource& language = ui::LanguageSource::shared(),
                            QWidget* parent = nullptr);
    ~ConfirmationDueSelector() override;

    void setValue(bool hasDueAt, const QDateTime& dueAt);
    bool hasDueAt() const { return hasDueAt_; }
    QDateTime dueAt() const { return dueAt_; }
    QString dueDisplayText() const;

    bool isDuePopoverPresented() const { return popover_ != nullptr; }
    // Closes the popover as its "Confirm" does.
    void dismissPopover();

    ui::TextLabel* displayLabel() const { return label_; }
    QAbstractButton* clearButton() const;
    QAbstractButton* pickerButton() const;
    // While the popover is shown:
    ui::PopoverPresenter* popover() const { return popover_; }
    QDateTimeEdit* picker() const { return picker_; }
    QAbstractButton* confirmButton() const { return confirm_; }

signals:
    void changed(bool hasDueAt, const QDateTime& dueAt);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clearDueDate();
    void openPopover();
    void pick(const QDateTime& local);
    void refresh();

    const Clock& clock_;
    ui::LanguageSource& language_;
    bool hasDueAt_ = false;
    QDateTime dueAt_;
    ui::TextLabel* label_ = nullptr;
    ui::SymbolButton* clear_ = nullptr;
    ui::SymbolButton* pickerButton_ = nullptr;
    QPointer<ui::PopoverPresenter> popover_;
    QPointer<QDateTimeEdit> picker_;
    QPointer<QAbstractButton> confirm_;
};

} // namespace vellomark
