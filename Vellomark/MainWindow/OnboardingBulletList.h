#pragma once

#include <QStringList>
#include <QWidget>

namespace vellomark {

// A column of check-marked sentences; each wraps onto as many lines as it needs.
class OnboardingBulletList final : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingBulletList(const QStringList& items, QWidget* parent = nullptr);

    const QStringList& items() const { return items_; }

private:
    QStringList items_;
};

} // namespace vellomark
