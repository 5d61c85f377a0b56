#pragma once

#include "MainWindow/Core/HistoryListing.h"

#include <QWidget>

#include <memory>

namespace vellomark {

class Clock;
class ClockTimer;
class HistorySection;
class PageTitle;
class TaskStore;

namespace ui {
class LanguageSource;
}

// The History page: the latest done and deleted tasks in two sections. A done task can be
// reopened or deleted, a deleted one restored. The page keeps no data of its own: it lists
// what the task store holds, again after every change, and keeps the "how long ago" texts
// current while it is shown.
class HistoryView final : public QWidget {
    Q_OBJECT

public:
    HistoryView(TaskStore& taskStore, Clock& clock, ui::LanguageSource& language, QWidget* parent = nullptr);
    ~HistoryView() override;

    const HistoryListing& listing() const { return listing_; }
    PageTitle* pageTitle() const { return title_; }
    HistorySection* doneSection() const { return done_; }
    HistorySection* deletedSection() const { return deleted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void fillSections();
    void keepFocus(HistorySection* section, int row, int part, bool ring);
    void scheduleTick();

    TaskStore& taskStore_;
    Clock& clock_;
    ui::LanguageSource& language_;
    HistoryListing listing_;
    PageTitle* title_ = nullptr;
    HistorySection* done_ = nullptr;
    HistorySection* deleted_ = nullptr;
    std::unique_ptr<ClockTimer> tick_;
    std::unique_ptr<ClockTimer> retiredTick_;
};

} // namespace vellomark
