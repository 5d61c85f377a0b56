/*
 * Lays out a label and a given control side by side, with the label wording itself from the
 * language source.
 */
#include "Today/TaskEditorControlRow.h"

#include "UI/Fonts.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkTheme.h"

#include <QHBoxLayout>

namespace vellomark {

TaskEditorControlRow::TaskEditorControlRow(ui::TextProvider label, QWidget* content,
                                           ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), content_(content)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    label_ =
        new ui::TextLabel(ui::systemFont(16, ui::FontWeight::bold), VellomarkTheme::primaryText(), 1, this);
    label_->setText(std::move(label), language);
    // A fixed width makes the control start at 92 + 28 = 120 points whatever the label says, so
    // stacked rows line up.
    label_->setFixedWidth(92);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    // The stretch gives the control all the remaining width.
    row->addWidget(content_, 1, Qt::AlignVCenter);
}

} // namespace vellomark
