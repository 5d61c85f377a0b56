#pragma once

#include "Core/TodoTask.h"
#include "StatusIsland/StatusIslandMetrics.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

namespace vellomark {

// The island's top row: the aeroplane, the title of the task the pill names now (rotating
// through `carouselTasks`), a chevron while expanded (screens without housing) and a badge
// that counts every active task, red when any task is overdue. The expanded island keeps
// the aeroplane and the badge and hides the title, which its list repeats.
class StatusIslandHeaderContent final : public QWidget {
    Q_OBJECT
public:
    struct Content {
        TodoTaskList activeTasks;
        TodoTaskList carouselTasks;
        bool overdueAnywhere = false;
        bool isExpanded = false;
        QDateTime now;
    };

    StatusIslandHeaderContent(const StatusIslandMetrics& metrics, QWidget* parent = nullptr);

    // Takes the new content; the row is repainted only when what it draws has changed (the
    // clock's ticks repaint it when the pill turns to another task or a deadline passes).
    void setContent(Content content, const StatusIslandMetrics& metrics);

    // What the row shows now.
    QString title() const;
    QColor titleColor() const;
    QString badgeText() const;
    QColor badgeFill() const;
    QColor badgeTextColor() const;
    bool showsChevron() const { return !metrics_.isNotchedScreen && content_.isExpanded; }
    // The aeroplane's frame in the row.
    QRectF planeFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Everything a paint of the row depends on.
    struct Drawn {
        QString title;
        QColor titleColor;
        QString badgeText;
        QColor badgeFill;
        bool isExpanded = false;
        // The animated aeroplane's moment; zero for the still one.
        qint64 planeMoment = 0;

        bool operator==(const Drawn&) const = default;
    };
    Drawn drawn() const;

    Content content_;
    StatusIslandMetrics metrics_;
};

} // namespace vellomark
