/*
 * Maps a task's source to the words, symbol and colours of a pill, and keeps a pill widget showing
 * them. The static look() does the mapping without a widget, so painted table rows can use it too.
 * The constructor, setSource() and a language change all go through look(), which keeps the widget
 * and the painted pills alike.
 */
#include "Today/TaskSourcePill.h"

#include "Today/Core/TaskPillTexts.h"
#include "UI/Colors.h"
#include "UI/LanguageSource.h"
#include "UI/VellomarkTheme.h"

namespace vellomark {

// The base class is built before language_ and source_, so the first look has to come from the
// constructor's parameters.
TaskSourcePill::TaskSourcePill(ui::LanguageSource& language, TodoTaskSource source, QWidget* parent)
    : TaskMetaPill(look(source, language.copy()), parent), language_(language), source_(source)
{
    // Setting the same source again rebuilds the label and the tool tip in the new language.
    connect(&language_, &ui::LanguageSource::languageChanged, this, [this] { setSource(source_); });
}

void TaskSourcePill::setSource(TodoTaskSource source)
{
    source_ = source;
    setLook(look(source_, language_.copy()));
}

TaskMetaPill::Look TaskSourcePill::look(TodoTaskSource source, const AppCopy& copy)
{
    Look look;
    look.text = TaskPillTexts::sourceLabel(source, copy);
    look.help = look.text;
    switch (source) {
    case TodoTaskSource::Manual:
        look.systemImage = QStringLiteral("square.and.pencil");
        look.foreground = VellomarkTheme::secondaryText();
        look.background = ui::blackAt(0.055);
        break;
    case TodoTaskSource::LocalCalendar:
        look.systemImage = QStringLiteral("calendar");
        look.foreground = ui::srgb(0.13, 0.49, 0.82);
        look.background = ui::srgb(0.9, 0.96, 1.0);
        break;
    case TodoTaskSource::FriendReminder:
        look.systemImage = QStringLiteral("person.2.wave.2");
        look.foreground = ui::srgb(0.12, 0.62, 0.34);
        look.background = ui::srgb(0.88, 0.97, 0.92);
        break;
    case TodoTaskSource::CodeAgent:
        look.systemImage = QStringLiteral("terminal");
        look.foreground = ui::srgb(0.45, 0.3, 0.84);
        look.background = ui::srgb(0.94, 0.91, 1.0);
        break;
    }
    return look;
}

} // namespace vellomark
