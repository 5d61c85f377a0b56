#pragma once

#include "Core/AppCopy.h"
#include "MainWindow/Core/OnboardingStep.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <algorithm>

namespace vellomark {

// The guide's row of numbered steps joined by short lines: the steps up to the current one
// are filled with the accent, and the current step's title is the dark one. A screen reader
// hears it as one notice naming the current step and its place ("Step 2 of 3: Capture &
// confirm").
class OnboardingStepIndicator final : public QWidget {
    Q_OBJECT

public:
    struct Item {
        OnboardingStep step;
        QString title;
        // The dot is filled with the accent.
        bool reached = false;
        // The title is drawn in the primary text colour.
        bool current = false;
    };

    OnboardingStepIndicator(OnboardingStep currentStep, const QList<OnboardingStep>& steps,
                            const AppCopy& copy, QWidget* parent = nullptr);

    // Shows `currentStep` among `steps`; whether what a screen reader hears changed.
    bool setSteps(OnboardingStep currentStep, const QList<OnboardingStep>& steps, const AppCopy& copy);

    // What is drawn, in order (a step missing from `steps` counts as the first position,
    // without any current title).
    const QList<Item>& items() const { return items_; }
    int connectorCount() const { return std::max(0, static_cast<int>(items_.size()) - 1); }
    // What a screen reader hears: the step at the current position, its number and how many
    // steps there are.
    const QString& spokenText() const { return spokenText_; }

    // Where each step's dot and whole title go in a row `width` wide: the lines between the
    // steps shorten (down to a short dash) before anything else gives way.
    struct Layout {
        QList<QRectF> dots;
        QList<QRectF> titles;
        QList<QRectF> connectors;
    };
    Layout layoutFor(qreal width) const;

    // With full-length lines between the steps.
    QSize sizeHint() const override;
    // With the shortest lines: every title still whole.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The dots, titles and spacing, without the lines between the steps.
    qreal stepsWidth() const;

    QList<Item> items_;
    QString spokenText_;
};

} // namespace vellomark
