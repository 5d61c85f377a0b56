#pragma once

#include <QString>

namespace vellomark {

// Text that came from outside the program (friends, the backend, calendars, agents,
// recognised text) is bounded when it is read and isolated where it is shown.

// `text` cut to at most `maxCount` grapheme clusters: a longer text keeps its first
// `maxCount` - 1 and ends with "…". Only the clusters kept are examined, so the cost does
// not grow with what is cut off.
QString boundedText(const QString& text, qsizetype maxCount);

// `text` as a Unicode isolate, ready to stand among other text: wrapped in FIRST STRONG
// ISOLATE … POP DIRECTIONAL ISOLATE, so its own direction comes from its first strong
// character and nothing in it can reorder the text around it. Inside, the embedding and
// override controls (LRE, RLE, LRO, RLO, PDF) are dropped, so the characters show in the
// order they were written; a PDI without its isolate is dropped and isolates left open
// are closed. A text with nothing right-to-left in it (no right-to-left letter, Arabic number
// or directional control) comes back as it is: among the interface's left-to-right texts it
// cannot reorder anything. For display only: never store the result.
QString isolatedText(const QString& text);

} // namespace vellomark
