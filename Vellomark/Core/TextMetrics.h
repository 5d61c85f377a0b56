#pragma once

#include <QString>

#include <optional>

namespace vellomark {

// Lengths of user text are counted in characters as the user sees them: extended
// grapheme clusters, so "é" written with a combining accent, a flag or an emoji family
// each count as one. The clusters are ICU's, as in the hook helper, so both programs count
// every script alike.

// The number of grapheme clusters in `text`.
qsizetype graphemeCount(const QString& text);

// The first `maxCount` grapheme clusters of `text` (the whole text when it is shorter).
// A cluster is never cut in half.
QString graphemePrefix(const QString& text, qsizetype maxCount);

// `text` without white space and line breaks at either end (the Unicode space
// separators, tabs, line and paragraph separators, CR, LF, VT, FF and NEL).
QString trimmedText(const QString& text);

// The trimmed text, or nothing when nothing is left.
std::optional<QString> trimmedNonEmpty(const QString& text);

} // namespace vellomark
