#pragma once

#include "Core/ShortcutKeyToken.h"
#include "Settings/ShortcutKeyChordStyle.h"
#include "UI/PaintedView.h"

namespace vellomark {

// A key chord as keycaps joined by "+", read by assistive technology as one element
// ("control plus alt plus space").
class ShortcutKeyChordView : public ui::PaintedView {
    Q_OBJECT
public:
    ShortcutKeyChordView(QList<ShortcutKeyToken> tokens, ShortcutKeyChordStyle style,
                         QWidget* parent = nullptr);

    void setTokens(QList<ShortcutKeyToken> tokens);
    const QList<ShortcutKeyToken>& tokens() const { return tokens_; }
    ShortcutKeyChordStyle style() const { return style_; }
    // The tokens' accessibility labels joined by " plus ".
    static QString accessibilityLabel(const QList<ShortcutKeyToken>& tokens);

private:
    QList<ShortcutKeyToken> tokens_;
    ShortcutKeyChordStyle style_;
};

} // namespace vellomark
