#pragma once

#include "UI/TextLabel.h"

namespace vellomark {

// A status line of a source toolbar: one line of 12 pt semibold secondary text.
class SourceStatusText : public ui::TextLabel {
    Q_OBJECT
public:
    explicit SourceStatusText(QWidget* parent = nullptr);
};

} // namespace vellomark
