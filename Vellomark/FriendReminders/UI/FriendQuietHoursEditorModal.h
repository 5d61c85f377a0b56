#pragma once

#include "Core/AppCopy.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;

namespace vellomark {

namespace ui {
class SymbolView;
class TextLabel;
} // namespace ui
class FriendQuietTimeField;
class VellomarkModalShell;

// The quiet-hours sheet: start and end times, three presets, a hint that turns into the
// validation message, Cancel and Save. Save checks both times and hands the settings it was
// opened with, carrying the two trimmed times, to `onSave`, then closes; it never waits.
class FriendQuietHoursEditorModal : public QWidget {
    Q_OBJECT

public:
    FriendQuietHoursEditorModal(FriendReminderSettings settings,
                                std::function<void(const FriendReminderSettings&)> onSave,
                                std::function<void()> onClose, QWidget* parent = nullptr);
    ~FriendQuietHoursEditorModal() override;

    void applyPreset(const QString& start, const QString& end);
    void save(const AppCopy& copy);

    QString startTime() const { return startTime_; }
    QString endTime() const { return endTime_; }
    const std::optional<QString>& validationMessage() const { return validationMessage_; }
    // The parts, for tests.
    FriendQuietTimeField* startField() const { return startField_; }
    FriendQuietTimeField* endField() const { return endField_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QAbstractButton* saveButton() const { return save_; }
    QList<QAbstractButton*> presetButtons() const { return presets_; }
    VellomarkModalShell* shell() const { return shell_; }
    QString hintText() const;

private:
    void refresh();

    FriendReminderSettings initialSettings_;
    std::function<void(const FriendReminderSettings&)> onSave_;
    std::function<void()> onClose_;
    QString startTime_;
    QString endTime_;
    std::optional<QString> validationMessage_;

    VellomarkModalShell* shell_ = nullptr;
    FriendQuietTimeField* startField_ = nullptr;
    FriendQuietTimeField* endField_ = nullptr;
    QList<QAbstractButton*> presets_;
    QWidget* hint_ = nullptr;
    ui::SymbolView* hintSymbol_ = nullptr;
    ui::TextLabel* hintText_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QAbstractButton* save_ = nullptr;
};

} // namespace vellomark
