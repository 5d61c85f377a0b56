#pragma once

#include "UI/Fonts.h"

#include <QAbstractButton>
#include <QColor>

namespace vellomark::ui {

// A borderless button whose label is one symbol, centred in the button, optionally on a
// filled circle or rounded square. The whole button takes clicks; the keyboard reaches it with
// Tab and presses it with Space or Return. Having no text, it needs an accessible name from its
// owner. While disabled it is drawn at a reduced opacity and ignores clicks.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Backdrop { none, circle, roundedSquare };

    SymbolButton(const QString& symbol, qreal symbolSize, FontWeight weight, const QColor& tint, QSize size,
                 QWidget* parent = nullptr);

    void setBackdrop(Backdrop backdrop, const QColor& fill, qreal cornerRadius = 0);
    void setDisabledOpacity(qreal opacity);
    QString symbol() const { return symbol_; }
    QColor tint() const { return tint_; }
    // The opacity the button is drawn at now.
    qreal drawnOpacity() const { return isEnabled() ? 1.0 : disabledOpacity_; }

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QString symbol_;
    qreal symbolSize_;
    FontWeight weight_;
    QColor tint_;
    Backdrop backdrop_ = Backdrop::none;
    QColor fill_;
    qreal cornerRadius_ = 0;
    qreal disabledOpacity_ = 0.45;
};

} // namespace vellomark::ui
