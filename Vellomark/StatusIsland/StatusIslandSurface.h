#pragma once

#include "Core/Clock.h"
#include "StatusIsland/Core/StatusIslandMetrics.h"
#include "StatusIsland/Core/StatusIslandTaskLists.h"
#include "StatusIsland/StatusIslandActions.h"
#include "UI/LanguageSource.h"

#include <QDateTime>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

namespace vellomark {

class AgentRunStore;
class StatusIslandExpandedContent;
class StatusIslandListEffect;
class StatusIslandHeaderContent;
class TaskStore;

// The black island itself: the header, and under it the expanded list while expanded, on a
// near-black fill in the island's outline with a faint white edge. It reads the task and run
// stores each time it is refreshed.
class StatusIslandSurface final : public QWidget {
    Q_OBJECT
public:
    // With a clock, the header's title fades (see StatusIslandHeaderContent).
    StatusIslandSurface(TaskStore& taskStore, const AgentRunStore* agentRunStore, StatusIslandActions actions,
                        ui::LanguageSource& language, const StatusIslandMetrics& metrics,
                        QWidget* parent = nullptr, Clock* clock = nullptr,
                        std::function<bool()> reduceMotion = {});

    // Takes the state, metrics and moment and redraws what they change; present() then
    // gives the surface its size.
    void refresh(bool isExpanded, const StatusIslandMetrics& metrics, const QDateTime& now);
    // The surface `size` large (part way between its compact and expanded sizes during a
    // transition), with the list shown `expansion` of the way (0: gone, 1: fully there),
    // `listHeight` high under the header. The list enters scaled
    // up from 0.975 and fading in, and leaves scaled down to 0.99 and fading out, both
    // anchored at its top.
    void present(const QSize& size, double expansion, int listHeight);

    // The list's opacity and scale as last presented.
    double listOpacity() const;
    double listScale() const;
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
    StatusIslandListEffect* listEffect_ = nullptr;
};

} // namespace vellomark
