#pragma once

#include "Core/AppSettings.h"
#include "Core/ShortcutKeyToken.h"

#include <QWidget>

namespace vellomark {

namespace ui {
class PaintedView;
class SymbolView;
class TextLabel;
} // namespace ui

// The capture step's first bullet: "Press" and the hot key's key caps, then what to do next.
// Lead and action share a line when the width allows, else the action goes below the lead.
class OnboardingShortcutBullet final : public QWidget {
    Q_OBJECT

public:
    OnboardingShortcutBullet(const CaptureHotKey& hotKey, const AppCopy& copy, QWidget* parent = nullptr);

    // One piece of the key caps row: a key cap, or the "+" between two of them.
    struct CapsPiece {
        QRectF frame;
        QString text;
        bool isSeparator = false;
    };
    // The key caps row of `tokens`, left to right from x = 0.
    static QList<CapsPiece> capsLayout(const QList<ShortcutKeyToken>& tokens);

    // Whether lead and action share one line at `width`.
    bool isSingleLine(int width) const;
    const QList<ShortcutKeyToken>& tokens() const { return tokens_; }
    ui::TextLabel* actionView() const { return action_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QRect press;
        QRect caps;
        QRect action;
        int height = 0;
    };
    Geometry geometryFor(int width) const;

    QList<ShortcutKeyToken> tokens_;
    ui::SymbolView* mark_ = nullptr;
    ui::TextLabel* press_ = nullptr;
    ui::PaintedView* caps_ = nullptr;
    ui::TextLabel* action_ = nullptr;
};

} // namespace vellomark
