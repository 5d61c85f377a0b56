#pragma once

#include <QPlainTextEdit>

namespace vellomark {

// The text area of the review editor: plain text only (pasted styles are dropped, images
// refused), 15-point regular in the label colour, with its own undo inside the area, no
// scroll bars and no frame. `edited` carries the whole text after each change the user
// makes; setting the text from outside reports nothing.
class OCRPlainTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit OCRPlainTextView(QWidget* parent = nullptr);

    // Replaces the text only when it differs, without reporting an edit.
    void setTextFromBinding(const QString& text);

    // Where each logical line (the pieces between line breaks, numbered from 1) begins on
    // screen: the rectangle of its first display line, in the viewport's coordinates. Only
    // lines at or below the top of the viewport, up to its bottom; a break that does not
    // start a new display line gives no place but still counts.
    struct LinePlace {
        int number = 0;
        QRectF firstLine;
    };
    QList<LinePlace> visibleLinePlaces() const;

    // The characters that end a logical line.
    static bool isLineBreak(QChar character);

signals:
    void edited(const QString& text);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool settingFromBinding_ = false;
};

} // namespace vellomark
