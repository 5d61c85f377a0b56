#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

namespace ui {
class TextLabel;
}

// A symbol and a wrapped text in the accent colour on a light blue rounded rectangle.
class SettingsInfoBanner : public QWidget {
    Q_OBJECT
public:
    SettingsInfoBanner(const QString& systemImage, ui::TextProvider text, QWidget* parent = nullptr);

    ui::TextLabel* textLabel() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::TextLabel* text_;
};

} // namespace vellomark
