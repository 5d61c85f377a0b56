#pragma once

#include "UI/LanguageSource.h"

#include <QAbstractButton>

#include <functional>

namespace vellomark {

// A preset of the quiet-hours sheet, sharing its row with the others. A screen reader hears a
// radio button, checked while the sheet's times are the preset's.
class FriendQuietPresetButton : public QAbstractButton {
    Q_OBJECT

public:
    FriendQuietPresetButton(ui::TextProvider title, std::function<void()> action, QWidget* parent = nullptr);

    QString currentTitle() const;
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::TextProvider title_;
    bool selected_ = false;
};

} // namespace vellomark
