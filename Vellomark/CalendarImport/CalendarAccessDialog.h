#pragma once

#include "Platform/ICalCalendarStore.h"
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

// The question whether Vellomark may read the user's calendar events, to-dos or both, shown
// as a card over the window of the view that asks. "Allow" and "Don't Allow" are the answers;
// Escape and closing the card any other way give no answer (the question comes again at the
// next occasion). `answer` runs exactly once, after the card has closed.
class CalendarAccessDialog : public QWidget {
    Q_OBJECT
public:
    using AccessAnswer = ICalCalendarStore::AccessAnswer;
    using Answer = std::function<void(AccessAnswer answer)>;

    // Shows the question for `types` (one kind or both) over `asker`'s window. Returns null
    // (and answers NotShown) when there is no window.
    static CalendarAccessDialog* present(QWidget* asker, QList<CalendarEntityType> types, Answer answer,
                                         ui::LanguageSource& language = ui::LanguageSource::shared());
    // Whether a sheet (the guide, another question, a confirmation) is open in `window`: a
    // question is never shown over one.
    static bool windowShowsSheet(const QWidget* window);
    ~CalendarAccessDialog() override;

    const QList<CalendarEntityType>& types() const { return types_; }
    QString title() const;
    QString message() const;
    QAbstractButton* allowButton() const { return allow_; }
    QAbstractButton* denyButton() const { return deny_; }
    ui::SheetPresenter* sheet() const { return sheet_; }

signals:
    void finished(AccessAnswer answer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CalendarAccessDialog(QList<CalendarEntityType> types, Answer answer, ui::LanguageSource& language);
    void respond(AccessAnswer answer);

    QList<CalendarEntityType> types_;
    Answer answer_;
    ui::TextLabel* title_ = nullptr;
    ui::TextLabel* message_ = nullptr;
    QAbstractButton* allow_ = nullptr;
    QAbstractButton* deny_ = nullptr;
    QPointer<ui::SheetPresenter> sheet_;
};

} // namespace vellomark
