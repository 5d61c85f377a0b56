#pragma once

#include "Core/TodoTask.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class QSpacerItem;

namespace vellomark {

class HistoryEmptyRow;

namespace ui {
class PaintedRowList;
class TextLabel;
} // namespace ui

// A titled block of the history page: its task rows, or one empty row when it has none. Rows
// are painted only while they are on screen.
class HistorySection final : public QWidget {
    Q_OBJECT

public:
    struct Row {
        TodoTask task;
        QString accessory;
        QString primaryHelp;
        // Empty: the row has no delete button.
        QString deleteHelp;
    };

    explicit HistorySection(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setEmptyText(const QString& text);
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }

    ui::TextLabel* titleView() const { return title_; }
    HistoryEmptyRow* emptyRow() const { return empty_; }
    ui::PaintedRowList* list() const { return list_; }
    // Acts as a click on row `index` at `point` (relative to the row) would.
    void clickRow(int index, const QPoint& point);

signals:
    void primaryActivated(const QUuid& taskID);
    void deleteActivated(const QUuid& taskID);

private:
    ui::TextLabel* title_ = nullptr;
    HistoryEmptyRow* empty_ = nullptr;
    ui::PaintedRowList* list_ = nullptr;
    QSpacerItem* gap_ = nullptr;
    QList<Row> rows_;
};

} // namespace vellomark
