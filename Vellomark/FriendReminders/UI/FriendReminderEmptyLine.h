#pragma once

#include "UI/LanguageSource.h"
#include "UI/TextLabel.h"

#include <QWidget>

namespace vellomark {

// What an empty list shows: one centred line with room above and below.
class FriendReminderEmptyLine : public QWidget {
    Q_OBJECT

public:
    explicit FriendReminderEmptyLine(ui::TextProvider text, QWidget* parent = nullptr);

    void setText(ui::TextProvider text);
    QString text() const;

private:
    ui::TextLabel* label_ = nullptr;
};

} // namespace vellomark
