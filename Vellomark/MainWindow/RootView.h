#pragma once

#include <QWidget>

class QLabel;

namespace vellomark {

class AppEnvironment;

class RootView final : public QWidget {
    Q_OBJECT

public:
    enum class Section { Today, Capture, Diagnostics, FriendReminders, Onboarding };

    explicit RootView(AppEnvironment& environment, QWidget* parent = nullptr);

    Section section() const { return section_; }
    int captureTriggerCounter() const { return captureTriggerCounter_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void select(Section section);

    AppEnvironment& environment_;
    Section section_ = Section::Today;
    int captureTriggerCounter_ = 0;
    QLabel* title_ = nullptr;
    QLabel* page_ = nullptr;
};

} // namespace vellomark
