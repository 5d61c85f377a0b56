#pragma once

#include "Core/TodoTaskSelection.h"
#include "StatusIsland/StatusIslandActions.h"
#include "UI/LanguageSource.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

namespace vellomark {

class StatusIslandTaskRow;

// The expanded island's list under the header: "Today Todo" with the capture button, up to
// four task rows (or "Clear" when there is nothing to do) and the button that opens the
// Today page. The header's badge counts every task; this list shows the first four.
class StatusIslandExpandedContent final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumRows = 4;

    StatusIslandExpandedContent(StatusIslandActions actions, ui::LanguageSource& language,
                                QWidget* parent = nullptr);

    // Rebuilds the rows for `orderedActiveTasks` at `now`.
    void setTasks(const TodoTaskSelection& orderedActiveTasks, const QDateTime& now);

    QList<StatusIslandTaskRow*> rows() const { return rows_; }
    bool showsEmptyMessage() const { return rows_.isEmpty(); }
    QAbstractButton* captureButton() const { return capture_; }
    QAbstractButton* openTodayButton() const { return openToday_; }

signals:
    // After a paint of the list (benchmarks measure the way to it).
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    StatusIslandActions actions_;
    ui::LanguageSource& language_;
    QAbstractButton* capture_ = nullptr;
    QAbstractButton* openToday_ = nullptr;
    QList<StatusIslandTaskRow*> rows_;
    std::optional<TodoTaskList> shownTasks_;
    QList<bool> shownOverdue_;
};

} // namespace vellomark
