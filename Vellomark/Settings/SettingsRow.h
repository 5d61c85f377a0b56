#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

namespace ui {
class TextLabel;
}

// One setting: a bold title over a subtitle on the left, the control (accessory) on the
// right at its natural width; at least 76 points high. When the row is too narrow for the
// texts to show whole beside the control (the title on one line), the control goes under the
// texts, at their leading edge. A switch or menu accessory is named for a screen reader by the title, and
// described by the subtitle.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(ui::TextProvider title, ui::TextProvider subtitle, QWidget* accessory,
                QWidget* parent = nullptr);

    QWidget* accessory() const { return accessory_; }
    ui::TextLabel* titleLabel() const { return title_; }
    ui::TextLabel* subtitleLabel() const { return subtitle_; }
    // Whether the control stands under the texts at the current width.
    bool stacksAccessory() const { return arrangementFor(width()).stacked; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Arrangement {
        bool stacked = false;
        QRect title;
        QRect subtitle;
        QRect accessory;
        int height = 0;
    };
    Arrangement arrangementFor(int width) const;
    void place();

    ui::TextLabel* title_;
    ui::TextLabel* subtitle_;
    QWidget* accessory_;
};

} // namespace vellomark
