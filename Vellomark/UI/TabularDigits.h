#pragma once

#include "UI/LanguageSource.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QWidget>

class QPainter;

namespace vellomark::ui {

// Numbers that must not jitter as they change (counters, percentages) are drawn with every
// ASCII digit centred in a cell as wide as the font's widest digit; the text between the
// digits is drawn as usual.

// The width of `text` drawn that way.
qreal tabularTextWidth(const QString& text, const QFont& font);
// Draws `text` that way from the baseline point `origin`.
void drawTabularText(QPainter& painter, const QPointF& origin, const QString& text, const QFont& font);

// A one-line label that draws its text with digits of equal width, literally, in a fixed
// colour. A text given as a TextProvider follows the language source.
class TabularLabel : public QWidget {
    Q_OBJECT
public:
    TabularLabel(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setText(TextProvider provider, LanguageSource& source = LanguageSource::shared());
    QString text() const;
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // Where the text sits when the label is wider than the text.
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void textChanged();

    QString text_;
    TextProvider provider_;
    LanguageSource* source_ = nullptr;
    QMetaObject::Connection languageConnection_;
    QColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace vellomark::ui
