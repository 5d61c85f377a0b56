#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

namespace ui {
class TextLabel;
}

// One labelled row of the task editor: the label at 16 pt bold in a 92-point box, then the
// control, 28 points apart, centred vertically. Takes ownership of `content`.
class TaskEditorControlRow : public QWidget {
    Q_OBJECT
public:
    TaskEditorControlRow(ui::TextProvider label, QWidget* content, ui::LanguageSource& language,
                         QWidget* parent = nullptr);

    ui::TextLabel* label() const { return label_; }
    QWidget* content() const { return content_; }

private:
    ui::TextLabel* label_ = nullptr;
    QWidget* content_ = nullptr;
};

} // namespace vellomark
