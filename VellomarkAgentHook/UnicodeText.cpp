#include "UnicodeText.h"

#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

// ICU is touched only for text outside printable ASCII, so the common case of a plain
// English prompt never loads break rules or case tables.
namespace vellomark::agenthook::unicode {

namespace {

bool isPrintableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool isLineBreak(UChar32 c)
{
    return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(UChar32 c)
{
    const auto type = u_charType(c);
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

bool isWhiteSpace(UChar32 c)
{
    if (isLineBreak(c)) {
        return true;
    }
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Decodes the code point at `offset` and advances it; a negative result marks an
// ill-formed sequence, which has been skipped.
UChar32 nextCodePoint(std::string_view text, std::size_t& offset)
{
    UChar32 c;
    int32_t index = static_cast<int32_t>(offset);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), c);
    offset = static_cast<std::size_t>(index);
    return c;
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// One character break iterator for the life of the process, made on first use.
UBreakIterator* characterBreaks()
{
    static const std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* made = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            ubrk_close(made);
            made = nullptr;
        }
        return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(made);
    }();
    return iterator.get();
}

// Calls `visit(end)` with the byte offset after each grapheme cluster, in order, until it
// returns false. Falls back to code points when ICU has no break rules.
template <typename Visit> void forEachCharacterEnd(std::string_view text, Visit visit)
{
    if (text.empty()) {
        return;
    }
    UBreakIterator* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = nullptr;
    if (breaks) {
        utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        ubrk_setUText(breaks, utext, &status);
    }
    if (breaks && U_SUCCESS(status)) {
        ubrk_first(breaks);
        for (int32_t end = ubrk_next(breaks); end != UBRK_DONE; end = ubrk_next(breaks)) {
            if (!visit(static_cast<std::size_t>(end))) {
                break;
            }
        }
    } else {
        std::size_t offset = 0;
        while (offset < text.size()) {
            nextCodePoint(text, offset);
            if (!visit(offset)) {
                break;
            }
        }
    }
    // The iterator keeps pointing at the text until the next call replaces it; it is never
    // used in between.
    utext_close(utext);
}

} // namespace

std::string lowercased(std::string_view text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        return lower;
    }
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    std::string lower;
    if (U_SUCCESS(status)) {
        const auto length = static_cast<int32_t>(text.size());
        const int32_t needed = ucasemap_utf8ToLower(map, nullptr, 0, text.data(), length, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
            status = U_ZERO_ERROR;
            lower.resize(static_cast<std::size_t>(needed));
            ucasemap_utf8ToLower(map, lower.data(), needed, text.data(), length, &status);
        }
    }
    ucasemap_close(map);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    return lower;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t lineStart = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        const UChar32 c = nextCodePoint(text, offset);
        if (c >= 0 && isLineBreak(c)) {
            lines.push_back(text.substr(lineStart, start - lineStart));
            lineStart = offset;
        }
    }
    lines.push_back(text.substr(lineStart));
    return lines;
}

std::string removingControlCharacters(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        const UChar32 c = nextCodePoint(text, offset);
        if (c >= 0 && !isControl(c)) {
            kept.append(text.substr(start, offset - start));
        }
    }
    return kept;
}

std::string_view trimmingWhiteSpace(std::string_view text)
{
    std::size_t first = text.size();
    std::size_t last = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        const UChar32 c = nextCodePoint(text, offset);
        if (c < 0 || !isWhiteSpace(c)) {
            first = std::min(first, start);
            last = offset;
        }
    }
    if (first >= last) {
        return {};
    }
    return text.substr(first, last - first);
}

std::string prefixCharacters(std::string_view text, std::size_t maximumCharacters)
{
    if (isPrintableAscii(text)) {
        return std::string(text.substr(0, maximumCharacters));
    }
    std::size_t count = 0;
    std::size_t cut = 0;
    forEachCharacterEnd(text, [&](std::size_t end) {
        if (count == maximumCharacters) {
            return false;
        }
        ++count;
        cut = end;
        return true;
    });
    return std::string(text.substr(0, cut));
}

std::string prefixWithinBytes(std::string_view text, std::size_t maximumBytes)
{
    if (text.size() <= maximumBytes) {
        return std::string(text);
    }
    std::size_t cut = 0;
    forEachCharacterEnd(text, [&](std::size_t end) {
        if (end > maximumBytes) {
            return false;
        }
        cut = end;
        return true;
    });
    return std::string(text.substr(0, cut));
}

std::size_t characterCount(std::string_view text)
{
    if (isPrintableAscii(text)) {
        return text.size();
    }
    std::size_t count = 0;
    forEachCharacterEnd(text, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

} // namespace vellomark::agenthook::unicode
