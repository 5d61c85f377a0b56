#pragma once

#include "Confirmation/Core/EditableTaskCandidate.h"
#include "Core/Clock.h"
#include "UI/LanguageSource.h"

#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;

namespace vellomark {

namespace ui {
class TabularLabel;
}
class ConfirmationDueSelector;
class ConfirmationPrioritySelector;

// The right pane of the confirmation sheet: edits the focused draft's title, notes,
// priority and due date, shows the text it was quoted from and offers to restore the
// version that came from the session. It keeps no draft of its own: the sheet shows it a
// draft with setDraft() and hears every keystroke and click through `edited`, at once and
// unvalidated. The counters only count (in characters as the user sees them); nothing is
// trimmed or cut here.
class CandidateDetailInspector : public QWidget {
    Q_OBJECT
public:
    CandidateDetailInspector(const Clock& clock, ui::LanguageSource& language = ui::LanguageSource::shared(),
                             QWidget* parent = nullptr);

    // Shows `draft`. Fields whose text is already shown keep their cursor.
    void setDraft(const EditableTaskCandidate& draft, bool canReset);
    const EditableTaskCandidate& draft() const { return draft_; }
    bool canReset() const { return canReset_; }

    // The parts, for the sheet's tests.
    QLineEdit* titleField() const { return titleField_; }
    QPlainTextEdit* notesField() const;
    ui::TabularLabel* titleCounter() const { return titleCounter_; }
    ui::TabularLabel* notesCounter() const { return notesCounter_; }
    ConfirmationPrioritySelector* prioritySelector() const { return priority_; }
    ConfirmationDueSelector* dueSelector() const { return due_; }
    QAbstractButton* restoreButton() const { return restore_; }
    // Null while the draft has no quote to show.
    QWidget* quoteRow() const;
    // The quote as shown (before it is cut to the row).
    QString quoteText() const;

signals:
    void edited(const vellomark::EditableTaskCandidate& draft);
    void resetRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class NotesField;
    class QuoteRow;

    QWidget* section(ui::TextProvider label, QWidget* content);
    void refreshCounters();
    void notesEdited();

    ui::LanguageSource& language_;
    EditableTaskCandidate draft_;
    bool canReset_ = false;
    QLineEdit* titleField_ = nullptr;
    ui::TabularLabel* titleCounter_ = nullptr;
    NotesField* notes_ = nullptr;
    ui::TabularLabel* notesCounter_ = nullptr;
    ConfirmationPrioritySelector* priority_ = nullptr;
    ConfirmationDueSelector* due_ = nullptr;
    QWidget* quoteSection_ = nullptr;
    QuoteRow* quote_ = nullptr;
    QAbstractButton* restore_ = nullptr;
};

} // namespace vellomark
