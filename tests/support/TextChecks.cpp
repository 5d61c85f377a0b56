#include "support/TextChecks.h"

#include "UI/TextLabel.h"

#include <QWidget>

namespace vellomark::test {

QStringList cutTexts(QWidget* root)
{
    QStringList cut;
    for (ui::TextLabel* label : root->findChildren<ui::TextLabel*>()) {
        if (!label->isVisibleTo(root) || label->showsFullTextToolTip() || label->text().isEmpty()) {
            continue;
        }
        if (label->isTruncated()) {
            cut << label->text();
        }
    }
    return cut;
}

} // namespace vellomark::test
