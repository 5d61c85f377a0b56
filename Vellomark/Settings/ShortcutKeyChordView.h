#pragma once

#include "Core/ShortcutKeyToken.h"
#include "Settings/ShortcutKeyChordStyle.h"
#include "UI/PaintedView.h"

namespace vellomark {

// A key chord as keycaps joined by "+", read by assistive technology as one element in the
// interface language ("control plus alt plus space", "Control 加 Alt 加 空格").
class ShortcutKeyChordView : public ui::PaintedView {
    Q_OBJECT
public:
    ShortcutKeyChordView(QList<ShortcutKeyToken> tokens, ShortcutKeyChordStyle style,
                         QWidget* parent = nullptr);

    void setTokens(QList<ShortcutKeyToken> tokens);
    const QList<ShortcutKeyToken>& tokens() const { return tokens_; }
    ShortcutKeyChordStyle style() const { return style_; }

private:
    QList<ShortcutKeyToken> tokens_;
    ShortcutKeyChordStyle style_;
};

} // namespace vellomark
