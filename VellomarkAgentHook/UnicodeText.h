#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode rules the helper applies to text taken from hook payloads, on UTF-8 text.
// Characters are extended grapheme clusters; control characters are general category
// Cc or Cf; line breaks are U+000A...U+000D, U+0085, U+2028 and U+2029; white space is
// general category Z together with the line breaks. Ill-formed UTF-8 bytes are not
// characters: the functions that build new text leave them out.
namespace vellomark::agenthook::unicode {

// Full Unicode lower-casing without language tailoring.
std::string lowercased(std::string_view text);

// The lines of `text`: every line-break character ends a line, so "a\r\nb" gives
// "a", "" and "b", and a text ending in a line break ends with an empty line.
std::vector<std::string_view> splitLines(std::string_view text);

// `text` without its control characters (Cc, Cf); nothing else changes.
std::string removingControlCharacters(std::string_view text);

// `text` without white space and line breaks at either end.
std::string_view trimmingWhiteSpace(std::string_view text);

// The first `maximumCharacters` extended grapheme clusters of `text`.
std::string prefixCharacters(std::string_view text, std::size_t maximumCharacters);

// The longest run of whole extended grapheme clusters at the start of `text` that takes
// at most `maximumBytes` bytes.
std::string prefixWithinBytes(std::string_view text, std::size_t maximumBytes);

// The number of extended grapheme clusters in `text`.
std::size_t characterCount(std::string_view text);

} // namespace vellomark::agenthook::unicode
