#pragma once

#include "UI/LanguageSource.h"
#include "UI/SheetPresenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

namespace ui {
class TextLabel;
}

// A question with a destructive answer and a way back, shown as a small card over the whole
// window of the view that asks (so it covers a sheet or a panel alike). The way back is the
// default: it has the first focus, and Escape takes it too. Either answer closes the card
// first and then runs its action.
class VellomarkConfirmationDialog : public QWidget {
    Q_OBJECT
public:
    struct Action {
        ui::TextProvider title;
        std::function<void()> run;
    };

    // Shows the question over `asker`'s window. Returns null when there is no window.
    static VellomarkConfirmationDialog* present(QWidget* asker, ui::TextProvider title, Action destructive,
                                                Action cancel,
                                                ui::LanguageSource& language = ui::LanguageSource::shared());
    // The same with a message under the question, set smaller and quieter than it.
    static VellomarkConfirmationDialog* present(QWidget* asker, ui::TextProvider title,
                                                ui::TextProvider message, Action destructive, Action cancel,
                                                ui::LanguageSource& language = ui::LanguageSource::shared());

    QString title() const;
    // Empty without a message.
    QString message() const;
    ui::TextLabel* titleLabel() const { return title_; }
    ui::TextLabel* messageLabel() const { return message_; }
    QAbstractButton* destructiveButton() const { return destructive_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    ui::SheetPresenter* sheet() const { return sheet_; }
    // Closes the card without running either action.
    void dismiss();

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VellomarkConfirmationDialog(ui::TextProvider title, ui::TextProvider message, Action destructive,
                                Action cancel, ui::LanguageSource& language);
    void answer(const std::function<void()>& run);

    ui::TextLabel* title_ = nullptr;
    ui::TextLabel* message_ = nullptr;
    QAbstractButton* destructive_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    Action destructiveAction_;
    Action cancelAction_;
    QPointer<ui::SheetPresenter> sheet_;
    bool answered_ = false;
};

} // namespace vellomark
