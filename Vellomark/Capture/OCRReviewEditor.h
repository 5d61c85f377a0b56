#pragma once

#include <QList>
#include <QPair>
#include <QRectF>
#include <QWidget>

namespace vellomark {

namespace ui {
class TextLabel;
}
class OCRPlainTextView;

// The review sheet's text editor: a gutter numbering the logical lines beside a plain-text
// area, with a placeholder while the text is empty, on a white rounded card.
class OCRReviewEditor : public QWidget {
    Q_OBJECT
public:
    OCRReviewEditor(const QString& placeholder, qreal minHeight, QWidget* parent = nullptr);

    QString text() const;
    // The bound text changed from outside (undo, redo): shown without reporting an edit.
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    bool isPlaceholderVisible() const;

    // The pieces of the text between line breaks, at least 1.
    static int lineCount(const QString& text);
    int lineCount() const { return lineCount(text()); }
    // The line numbers shown now and where they are drawn, in the editor's coordinates.
    QList<QPair<int, QRectF>> lineNumberPlaces() const;

    OCRPlainTextView* textView() const { return textView_; }
    ui::TextLabel* placeholderView() const { return placeholder_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user changed the text; carries the whole text.
    void edited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    OCRPlainTextView* textView_ = nullptr;
    ui::TextLabel* placeholder_ = nullptr;
    qreal minHeight_ = 0;
};

} // namespace vellomark
