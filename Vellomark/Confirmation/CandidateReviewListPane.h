#pragma once

#include "Confirmation/CandidateReviewRow.h"
#include "Core/Clock.h"
#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

namespace ui {
class PaintedRowList;
}
class TaskConfirmationState;

// The left pane of the confirmation sheet: column titles above a scrolling list with one row
// per draft, in the sheet's order. A click on a row focuses its draft; a click on its check
// box includes or excludes the draft and focuses it. The pane never changes a draft: its
// only writes are the focus and the inclusion. Rows are painted as they scroll into view.
class CandidateReviewListPane : public QWidget {
    Q_OBJECT
public:
    CandidateReviewListPane(TaskConfirmationState& state, const Clock& clock,
                            ui::LanguageSource& language = ui::LanguageSource::shared(),
                            QWidget* parent = nullptr);

    ui::PaintedRowList* list() const { return list_; }
    // What row `index` (0-based) shows now.
    CandidateReviewRow row(int index) const;
    // The header's column titles in the current language, left to right.
    QStringList headerTitles() const;
    QWidget* header() const { return header_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reload();
    void rowClicked(int index, const QPoint& point);

    TaskConfirmationState& state_;
    const Clock& clock_;
    ui::LanguageSource& language_;
    QWidget* header_ = nullptr;
    ui::PaintedRowList* list_ = nullptr;
};

} // namespace vellomark
