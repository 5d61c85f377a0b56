#pragma once

#include "UI/PaintedView.h"

namespace vellomark {

// The label of a source toolbar's action button: a symbol and a 13 pt bold title in primary
// text, 12 points of inset, 34 points high, on a white rounded square with a faint outline.
class SourceActionLabel : public ui::PaintedView {
    Q_OBJECT
public:
    explicit SourceActionLabel(QWidget* parent = nullptr);

    void setContent(const QString& title, const QString& systemImage);
    QString title() const { return title_; }
    QString systemImage() const { return systemImage_; }

private:
    QString title_;
    QString systemImage_;
};

} // namespace vellomark
