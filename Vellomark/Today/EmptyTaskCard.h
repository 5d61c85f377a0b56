#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

namespace ui {
class TextLabel;
}

// The light card that stands in for an empty list: its message at 15 pt medium on as many
// lines as it needs, 18 points of padding, on the row background with the row outline.
class EmptyTaskCard : public QWidget {
    Q_OBJECT
public:
    EmptyTaskCard(ui::TextProvider text, ui::LanguageSource& language, QWidget* parent = nullptr);

    void setText(ui::TextProvider text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::LanguageSource& language_;
    ui::TextLabel* label_ = nullptr;
};

} // namespace vellomark
