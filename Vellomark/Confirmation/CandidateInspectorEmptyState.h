#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

// Stands in for the candidate inspector while no draft is focused: a sidebar symbol and
// "Select a candidate to edit", centred on a light card.
class CandidateInspectorEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit CandidateInspectorEmptyState(ui::LanguageSource& language = ui::LanguageSource::shared(),
                                          QWidget* parent = nullptr);

    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::LanguageSource& language_;
};

} // namespace vellomark
