#pragma once

#include "UI/Fonts.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace vellomark::ui {

// Symbols are named the way the views name them ("xmark", "checkmark.circle.fill", ...).
// Each name maps to one bundled, single-colour icon (VellomarkUi.qrc is the one place that
// says which); the icon is tinted when drawn. An unknown or empty name draws nothing.

bool hasSymbol(const QString& name);
QStringList symbolNames();
// The bundled resource behind a name, or an empty string.
QString symbolResourcePath(const QString& name);

// The symbol `size` points tall and wide in `tint`, at `devicePixelRatio` device pixels per
// point; heavier weights thicken the strokes. A null image for an unknown name or a size of 0.
QImage symbolImage(const QString& name, qreal size, const QColor& tint,
                   FontWeight weight = FontWeight::regular, qreal devicePixelRatio = 1.0);

// Has the symbol's shape made ahead on a worker thread, for a view that will draw it soon
// (in any tint) on the primary screen.
void prepareSymbol(const QString& name, qreal size, FontWeight weight = FontWeight::regular);

// Draws the symbol centred in `frame` (the frame may be larger than the symbol).
void paintSymbol(QPainter& painter, const QRectF& frame, const QString& name, qreal size, const QColor& tint,
                 FontWeight weight = FontWeight::regular);

// A fixed-size view that draws one symbol centred in its frame.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    explicit SymbolView(QWidget* parent = nullptr);
    SymbolView(const QString& name, qreal size, const QColor& tint, FontWeight weight, QSize frame,
               QWidget* parent = nullptr);

    void setSymbol(const QString& name);
    QString symbol() const { return name_; }
    void setSymbolSize(qreal size);
    qreal symbolSize() const { return size_; }
    void setTint(const QColor& tint);
    QColor tint() const { return tint_; }
    void setWeight(FontWeight weight);
    FontWeight weight() const { return weight_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    qreal size_ = 13;
    QColor tint_ = Qt::black;
    FontWeight weight_ = FontWeight::regular;
};

} // namespace vellomark::ui
