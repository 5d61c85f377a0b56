#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

class QPlainTextEdit;

namespace vellomark {

namespace ui {
class DecorationUnderlay;
class TextLabel;
} // namespace ui

// A multi-line text field on a white rounded card with a placeholder while it is empty.
// `text()` / `setText()` and `textChanged` (on every keystroke) bind it to the caller's text.
class VellomarkModalTextEditor : public QWidget {
    Q_OBJECT
public:
    VellomarkModalTextEditor(const QString& placeholder, qreal minHeight, bool showsShadow,
                             QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    void setPlaceholder(ui::TextProvider placeholder);
    QString placeholder() const;
    // What a screen reader calls the field, in the interface language.
    void setAccessibleText(ui::TextProvider name, ui::LanguageSource& source = ui::LanguageSource::shared());
    bool isPlaceholderVisible() const;
    bool showsShadow() const { return showsShadow_; }
    qreal minHeight() const { return minHeight_; }

    QPlainTextEdit* textArea() const { return textArea_; }
    ui::TextLabel* placeholderView() const { return placeholder_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();
    void refreshPlaceholder();

    QPlainTextEdit* textArea_ = nullptr;
    ui::TextLabel* placeholder_ = nullptr;
    ui::DecorationUnderlay* shadow_ = nullptr;
    qreal minHeight_ = 0;
    bool showsShadow_ = false;
};

} // namespace vellomark
