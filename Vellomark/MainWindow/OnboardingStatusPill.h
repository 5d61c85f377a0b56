#pragma once

#include <QColor>
#include <QWidget>

namespace vellomark {

enum class OnboardingStatusPillStyle { ready, warning };

// A small capsule with a status title, green when ready and amber when something is needed.
class OnboardingStatusPill final : public QWidget {
    Q_OBJECT

public:
    OnboardingStatusPill(const QString& title, OnboardingStatusPillStyle style, QWidget* parent = nullptr);

    QString title() const { return title_; }
    OnboardingStatusPillStyle style() const { return style_; }
    static QColor textColor(OnboardingStatusPillStyle style);
    static QColor fillColor(OnboardingStatusPillStyle style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    OnboardingStatusPillStyle style_;
};

} // namespace vellomark
