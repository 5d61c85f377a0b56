#pragma once

#include "Core/Clock.h"
#include "Core/TodoTaskSelection.h"
#include "StatusIsland/Core/StatusIslandAnimation.h"
#include "StatusIsland/Core/StatusIslandMetrics.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

namespace vellomark {

// The island's top row: the aeroplane, the title of the task the pill names now (rotating
// through `carouselTasks`), a chevron while expanded (screens without housing) and a badge
// that counts every active task, red when any task is overdue. The expanded island keeps
// the aeroplane and the badge and hides the title, which its list repeats.
//
// With a clock, the title fades out and in as the island expands and collapses, and a new
// title replaces the old one with a cross-fade; without one, or while the desktop asks for
// reduced motion, both change at once.
class StatusIslandHeaderContent final : public QWidget {
    Q_OBJECT
public:
    struct Content {
        TodoTaskSelection activeTasks;
        TodoTaskSelection carouselTasks;
        bool overdueAnywhere = false;
        bool isExpanded = false;
        QDateTime now;
    };

    StatusIslandHeaderContent(const StatusIslandMetrics& metrics, QWidget* parent = nullptr,
                              Clock* clock = nullptr, std::function<bool()> reduceMotion = {});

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
    // How visible the compact title is now (0 while expanded, 1 while compact), and how far
    // a new title has replaced the previous one (1: only the new title shows).
    double titleOpacity() const { return titleOpacity_; }
    double titleChange() const { return titleChange_; }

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

    bool animates() const;
    void startTitleFade(double target);
    void startTitleChange(const QString& previous);

    Content content_;
    StatusIslandMetrics metrics_;
    Clock* clock_ = nullptr;
    std::function<bool()> reduceMotion_;
    bool hasContent_ = false;
    double titleOpacity_ = 1;
    double titleChange_ = 1;
    QString previousTitle_;
    QColor previousTitleColor_;
    std::unique_ptr<StatusIslandAnimation> titleFade_;
    std::unique_ptr<StatusIslandAnimation> titleCrossFade_;
    // Old animations, kept until the next start (never destroyed inside their own frames).
    std::unique_ptr<StatusIslandAnimation> finishedFade_;
    std::unique_ptr<StatusIslandAnimation> finishedCrossFade_;
};

} // namespace vellomark
