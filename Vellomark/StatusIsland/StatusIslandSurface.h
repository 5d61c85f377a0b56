#pragma once

#include "StatusIsland/StatusIslandActions.h"
#include "StatusIsland/StatusIslandMetrics.h"
#include "StatusIsland/StatusIslandTaskLists.h"
#include "UI/LanguageSource.h"

#include <QDateTime>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace vellomark {

class AgentRunStore;
class StatusIslandExpandedContent;
class StatusIslandHeaderContent;
class TaskStore;

// The black island itself: the header, and under it the expanded list while expanded, on a
// near-black fill in the island's outline with a faint white edge. It reads the task and run
// stores each time it is refreshed.
class StatusIslandSurface final : public QWidget {
    Q_OBJECT
public:
    StatusIslandSurface(TaskStore& taskStore, const AgentRunStore* agentRunStore, StatusIslandActions actions,
                        ui::LanguageSource& language, const StatusIslandMetrics& metrics,
                        QWidget* parent = nullptr);

    // Redraws for the given state and moment; the widget takes the metrics' island size.
    void refresh(bool isExpanded, const StatusIslandMetrics& metrics, const QDateTime& now);

    const StatusIslandTaskLists& taskLists() const { return lists_; }
    bool isExpanded() const { return isExpanded_; }
    StatusIslandHeaderContent* header() const { return header_; }
    StatusIslandExpandedContent* expandedContent() const { return expanded_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLanguage();

    TaskStore& taskStore_;
    const AgentRunStore* agentRunStore_;
    ui::LanguageSource& language_;
    StatusIslandMetrics metrics_;
    StatusIslandTaskLists lists_;
    bool isExpanded_ = false;
    // The drawn fill and edge, and what they were drawn for.
    struct FillKey {
        QSize size;
        qreal ratio = 1;
        bool isExpanded = false;
        double cornerRadius = 0;

        bool operator==(const FillKey&) const = default;
    };
    QPixmap fill_;
    std::optional<FillKey> fillKey_;
    StatusIslandHeaderContent* header_ = nullptr;
    StatusIslandExpandedContent* expanded_ = nullptr;
};

} // namespace vellomark
