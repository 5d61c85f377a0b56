#pragma once

#include "Today/Core/TaskSourceTab.h"
#include "UI/LanguageSource.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

namespace ui {
class KeyboardGroup;
}

// The strip of source tabs over the Today list: one borderless tab per TaskSourceTab, 14
// points apart, each a title over a 2-point underline in a box as wide as the layout policy
// says, and a hairline under the row. The selected tab is bold in the accent colour with an
// accent underline. A click selects the tab at once and tells the owner, which keeps the
// selection. The tabs are one keyboard stop: the arrows move between them, Space or Return
// selects.
class TaskSourceTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSelectAnimationMs = 160;

    TaskSourceTabBar(ui::LanguageSource& language, TaskSourceTab selected,
                     std::function<void(TaskSourceTab)> onSelect, QWidget* parent = nullptr);

    void setSelectedTab(TaskSourceTab tab);
    TaskSourceTab selectedTab() const { return selected_; }
    QAbstractButton* button(TaskSourceTab tab) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class TabButton;

    ui::LanguageSource& language_;
    TaskSourceTab selected_;
    std::function<void(TaskSourceTab)> onSelect_;
    QList<TabButton*> buttons_;
    ui::KeyboardGroup* group_ = nullptr;
};

} // namespace vellomark
