#pragma once

#include <QWidget>

namespace vellomark {

// The line between two rows of settings: 1 point high, full width.
class SettingsRule : public QWidget {
    Q_OBJECT
public:
    explicit SettingsRule(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vellomark
