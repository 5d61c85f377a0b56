#pragma once

#include "UI/LanguageSource.h"

#include <QAbstractButton>

#include <functional>

namespace vellomark {

// A preset of the quiet-hours sheet, sharing its row with the others: a plain button that
// puts its times into the fields. It shows no choice of its own (the fields say which times are
// set), and a screen reader hears a push button without a checked state.
class FriendQuietPresetButton : public QAbstractButton {
    Q_OBJECT

public:
    FriendQuietPresetButton(ui::TextProvider title, std::function<void()> action, QWidget* parent = nullptr);

    QString currentTitle() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::TextProvider title_;
};

} // namespace vellomark
