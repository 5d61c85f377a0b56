/*
 * Matches the rows already in the layout to the items, builds what is missing, drops what is left
 * over and only then corrects the order.
 */
#include "UI/KeptRows.h"

#include <QBoxLayout>
#include <QList>
#include <QWidget>

namespace vellomark::ui {

void keepRows(QBoxLayout* layout, int count, const std::function<bool(QWidget* row, int index)>& shows,
              const std::function<QWidget*(int index)>& build)
{
    QList<QWidget*> existing;
    for (int position = 0; position < layout->count(); ++position) {
        if (QWidget* row = layout->itemAt(position)->widget()) {
            existing.append(row);
        }
    }
    QList<QWidget*> rows;
    for (int index = 0; index < count; ++index) {
        QWidget* kept = nullptr;
        for (QWidget* row : existing) {
            if (row != nullptr && shows(row, index)) {
                kept = row;
                break;
            }
        }
        // A claimed row is blanked out, so two equal items never share one row and the leftovers
        // are exactly the rows to drop.
        if (kept != nullptr) {
            existing.replace(existing.indexOf(kept), nullptr);
        }
        rows.append(kept != nullptr ? kept : build(index));
    }
    for (QWidget* row : existing) {
        if (row != nullptr) {
            // Deletion is deferred, so the row leaves the layout now, or it would upset the count
            // and positions compared below.
            layout->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
    }
    // Only a change of order touches the rows that stay.
    bool inOrder = layout->count() == rows.size();
    for (int position = 0; inOrder && position < rows.size(); ++position) {
        inOrder = layout->itemAt(position)->widget() == rows[position];
    }
    if (inOrder) {
        return;
    }
    // Positions before the current one are already right. Going from A, B, C to C, A, B moves only
    // C; a new row has index -1 and is just inserted.
    for (int position = 0; position < rows.size(); ++position) {
        QWidget* row = rows[position];
        const int at = layout->indexOf(row);
        if (at == position) {
            continue;
        }
        if (at >= 0) {
            // Deletes only the layout's item; the widget lives on and is inserted again.
            delete layout->takeAt(at);
        }
        layout->insertWidget(position, row);
    }
}

} // namespace vellomark::ui
