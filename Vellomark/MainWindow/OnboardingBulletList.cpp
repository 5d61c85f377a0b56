/*
 * Builds a column of check-marked sentences once, in the constructor. There is no way to change
 * the sentences later, so a new text or language needs a new list, which is what the guide makes
 * on each refresh. The items are kept only to be read back.
 */
#include "MainWindow/OnboardingBulletList.h"

#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellomark {

OnboardingBulletList::OnboardingBulletList(const QStringList& items, QWidget* parent)
    : QWidget(parent), items_(items)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const QString& item : items_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* mark = new ui::SymbolView(QStringLiteral("checkmark.circle.fill"), 14, RootTheme::accent(),
                                        ui::FontWeight::semibold, QSize(14, 16), this);
        auto* text = new ui::TextLabel(ui::systemFont(15, ui::FontWeight::semibold),
                                       RootTheme::secondaryText(), 0, this);
        text->setText(item);
        auto* markColumn = new QVBoxLayout;
        // The small top margin and the stretch below hold the mark beside the first line when its
        // sentence wraps.
        markColumn->setContentsMargins(0, 2, 0, 0);
        markColumn->addWidget(mark);
        markColumn->addStretch(1);
        row->addLayout(markColumn);
        row->addWidget(text, 1, Qt::AlignTop);
        column->addLayout(row);
    }
}

} // namespace vellomark
