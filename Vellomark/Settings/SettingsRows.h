#pragma once

#include <QWidget>

class QVBoxLayout;

namespace vellomark {

// A column of settings rows with a SettingsRule between each two rows.
class SettingsRows : public QWidget {
    Q_OBJECT
public:
    explicit SettingsRows(QWidget* parent = nullptr);

    // Adds a row, after a rule when it is not the first.
    void addRow(QWidget* row);
    // Adds a widget that belongs to the row before it (no rule before it).
    void addAttachment(QWidget* widget);
    int rowCount() const { return rows_; }

private:
    QVBoxLayout* layout_;
    int rows_ = 0;
};

} // namespace vellomark
