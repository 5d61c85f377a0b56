#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace vellomark {

namespace ui {
class TabularLabel;
}

// A text box of the task editor: a white rounded box holding a borderless input and, at its
// trailing end, a counter "<characters>/<maximum>". The maximum only informs: longer text is
// accepted and kept, and the counter keeps its colour. The single-line form (the title) has
// an accent outline and glow; the multi-line form (the notes) a neutral outline. The notes
// wrap (a word longer than the line breaks anywhere) and never scroll sideways; the box grows
// with its lines from three to five whole lines, and scrolls beyond them with the kit's bars.
class TaskEditorInputField : public QWidget {
    Q_OBJECT
public:
    TaskEditorInputField(ui::TextProvider placeholder, int maxCharacterCount, int minHeight, bool isMultiline,
                         ui::LanguageSource& language, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // User-perceived characters of the text.
    qsizetype characterCount() const;
    int maxCharacterCount() const { return maxCharacterCount_; }
    bool isMultiline() const { return multiline_ != nullptr; }
    QString counterText() const;
    QString placeholderText() const;
    // The input itself (a QLineEdit or a QPlainTextEdit).
    QWidget* input() const;
    // Names the input for a screen reader ("Title"); the counter is its description.
    void setAccessibleLabel(ui::TextProvider label);
    // The notes' lines as wrapped at the input's width; 1 for the title.
    int lineCount() const;

    static constexpr int kFewestNotesLines = 3;
    static constexpr int kMostNotesLines = 5;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // The notes' box height for their lines, and the input's height of whole lines.
    void fitNotes();

    ui::TextProvider placeholder_;
    ui::TextProvider label_;
    ui::LanguageSource& language_;
    int maxCharacterCount_;
    int minHeight_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* multiline_ = nullptr;
    ui::TabularLabel* counter_ = nullptr;
};

} // namespace vellomark
