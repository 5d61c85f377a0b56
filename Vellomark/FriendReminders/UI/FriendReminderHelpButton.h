#pragma once

#include <QAbstractButton>

namespace vellomark {

// The page header's help mark. Pressing it does nothing: it is there for its tool tip,
// which explains the page or, while the page shows an error, repeats that error.
class FriendReminderHelpButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit FriendReminderHelpButton(QWidget* parent = nullptr);

    void setHelp(const QString& helpText, bool isWarning);
    bool isWarning() const { return warning_; }
    QString helpText() const { return helpText_; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString helpText_;
    bool warning_ = false;
};

} // namespace vellomark
