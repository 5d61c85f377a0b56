#pragma once

#include "Platform/CalendarStore.h"
#include "UI/LanguageSource.h"
#include "UI/SheetPresenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

namespace ui {
class TextLabel;
} // namespace ui

// The question whether Vellomark may read the user's calendar events or to-dos, shown as a
// card over the window of the view that asks. "Allow" answers yes; "Don't Allow", Escape
// and closing the card any other way answer no. The answer is given exactly once, after the
// card has closed.
class CalendarAccessDialog : public QWidget {
    Q_OBJECT
public:
    using Answer = std::function<void(bool allowed)>;

    // Shows the question over `asker`'s window. Returns null (and answers no) when there is
    // no window.
    static CalendarAccessDialog* present(QWidget* asker, CalendarEntityType type, Answer answer,
                                         ui::LanguageSource& language = ui::LanguageSource::shared());
    ~CalendarAccessDialog() override;

    CalendarEntityType type() const { return type_; }
    QString title() const;
    QString message() const;
    QAbstractButton* allowButton() const { return allow_; }
    QAbstractButton* denyButton() const { return deny_; }
    ui::SheetPresenter* sheet() const { return sheet_; }

signals:
    void finished(bool allowed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CalendarAccessDialog(CalendarEntityType type, Answer answer, ui::LanguageSource& language);
    void respond(bool allowed);

    CalendarEntityType type_;
    Answer answer_;
    ui::TextLabel* title_ = nullptr;
    ui::TextLabel* message_ = nullptr;
    QAbstractButton* allow_ = nullptr;
    QAbstractButton* deny_ = nullptr;
    QPointer<ui::SheetPresenter> sheet_;
};

} // namespace vellomark
