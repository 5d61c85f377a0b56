#pragma once

#include "Core/AppCopy.h"

#include <QStringList>
#include <QWidget>

namespace vellomark {

namespace ui {
class LanguageSource;
}

// The column titles of the task table: a square symbol over the check column, then "Task",
// "Priority", "Due" and "Actions", 42 points high on a faint grey band.
class TaskTableHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 42;

    explicit TaskTableHeader(ui::LanguageSource& language, QWidget* parent = nullptr);

    // Task, priority, due and actions titles in the interface language.
    static QStringList titles(const AppCopy& copy);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::LanguageSource& language_;
};

} // namespace vellomark
