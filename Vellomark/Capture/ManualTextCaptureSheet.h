#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

class VellomarkModalShell;
class VellomarkModalTextEditor;

// The capture page's Paste Text sheet: the user pastes or types text that then goes to the
// same review as recognised text. It edits its owner's text (every edit is handed over at
// once, untrimmed) and tells the owner when the user asks for the review.
class ManualTextCaptureSheet : public QWidget {
    Q_OBJECT
public:
    ManualTextCaptureSheet(const QString& text, std::function<void(const QString&)> onTextChanged,
                           std::function<void()> onExtract,
                           ui::LanguageSource& language = ui::LanguageSource::shared(),
                           QWidget* parent = nullptr);

    // What closes the sheet.
    void setDismissAction(std::function<void()> dismiss);

    VellomarkModalShell* shell() const { return shell_; }
    VellomarkModalTextEditor* editor() const { return editor_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QAbstractButton* reviewButton() const { return review_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void dismiss();
    // Makes the text box as tall as the room the sheet gives its content.
    void fitEditor();

    std::function<void(const QString&)> onTextChanged_;
    std::function<void()> onExtract_;
    std::function<void()> dismiss_;
    VellomarkModalShell* shell_ = nullptr;
    VellomarkModalTextEditor* editor_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QAbstractButton* review_ = nullptr;
};

} // namespace vellomark
