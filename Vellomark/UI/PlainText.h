#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace vellomark::ui {

// Text from outside the program (recognised text, backend answers, friends' messages, calendar
// items, agent prompts) is always shown literally. These helpers make that the default.

// A tool tip that shows `text` literally, line breaks kept, whatever markup it contains.
// An empty text gives an empty tool tip (none shown).
QString plainToolTip(const QString& text);
// Sets that tool tip, and the text itself as what a screen reader hears as the description.
void setPlainToolTip(QWidget* widget, const QString& text);

// Makes a QLabel show its text literally and never open links.
void makePlain(QLabel* label);
// `text` with every line break (LF, CR, line and paragraph separators) turned into a space,
// for texts shown on one line.
QString singleLineText(QString text);

// A QLabel that shows `text` literally.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

} // namespace vellomark::ui
