#pragma once

#include "UI/TextLabel.h"

namespace vellomark {

// A column title of the friend list modals.
class FriendModalHeaderText : public ui::TextLabel {
    Q_OBJECT

public:
    explicit FriendModalHeaderText(ui::TextProvider title, QWidget* parent = nullptr);
};

} // namespace vellomark
