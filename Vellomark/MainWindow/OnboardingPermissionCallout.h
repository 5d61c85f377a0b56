#pragma once

#include "Core/AppCopy.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

class OnboardingStatusPill;

namespace ui {
class TextLabel;
}

// The permission step's box: a status pill, the button that opens the privacy settings
// (disabled once access is granted) and a message for the current state, on a green or
// amber tinted card.
class OnboardingPermissionCallout final : public QWidget {
    Q_OBJECT

public:
    OnboardingPermissionCallout(bool isGranted, bool didCheckFail, std::function<void()> onOpenSettings,
                                const AppCopy& copy, QWidget* parent = nullptr);

    OnboardingStatusPill* pill() const { return pill_; }
    QAbstractButton* settingsButton() const { return settings_; }
    ui::TextLabel* messageView() const { return message_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isGranted_;
    OnboardingStatusPill* pill_ = nullptr;
    QAbstractButton* settings_ = nullptr;
    ui::TextLabel* message_ = nullptr;
};

} // namespace vellomark
