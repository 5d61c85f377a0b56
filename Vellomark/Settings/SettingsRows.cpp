/*
 * Stacks rows in a column without margins or spacing, so the inserted rules are what parts them.
 */
#include "Settings/SettingsRows.h"

#include "Settings/SettingsRule.h"

#include <QVBoxLayout>

namespace vellomark {

SettingsRows::SettingsRows(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void SettingsRows::addRow(QWidget* row)
{
    // Attachments don't count here: they leave rows_ unchanged.
    if (rows_ > 0) {
        layout_->addWidget(new SettingsRule);
    }
    layout_->addWidget(row);
    ++rows_;
}

void SettingsRows::addAttachment(QWidget* widget)
{
    layout_->addWidget(widget);
}

} // namespace vellomark
