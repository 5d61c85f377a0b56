#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

// One step of the capture page's road: its symbol and title on a pale rounded chip.
class PipelineBadge : public QWidget {
    Q_OBJECT
public:
    PipelineBadge(ui::TextProvider title, const QString& systemImage,
                  ui::LanguageSource& language = ui::LanguageSource::shared(), QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vellomark
