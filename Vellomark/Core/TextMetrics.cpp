#include "Core/TextMetrics.h"

#include <unicode/ubrk.h>

#include <algorithm>
#include <limits>
#include <memory>

// Characters are counted with ICU's character break iterator, the same rules the hook
// helper cuts agent titles with: Qt's own boundary finder disagrees with ICU on Thai,
// Myanmar and Indic scripts, and a title the helper cut to 80 characters must count as at
// most 80 here.
namespace vellomark {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// One character break iterator per thread (an iterator is not safe to share), made on
// first use; null when ICU has no break rules.
UBreakIterator* characterBreaks()
{
    thread_local const std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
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

bool isPrintableAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// Calls `visit(end)` with the UTF-16 offset after each grapheme cluster, in order, until it
// returns false. Falls back to code points when ICU cannot take the text.
template <typename Visit> void forEachGraphemeEnd(const QString& text, Visit visit)
{
    if (text.isEmpty()) {
        return;
    }
    UBreakIterator* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    const bool fits = text.size() <= std::numeric_limits<int32_t>::max();
    if (breaks && fits) {
        ubrk_setText(breaks, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()),
                     &status);
    }
    if (breaks && fits && U_SUCCESS(status)) {
        ubrk_first(breaks);
        for (int32_t end = ubrk_next(breaks); end != UBRK_DONE; end = ubrk_next(breaks)) {
            if (!visit(static_cast<qsizetype>(end))) {
                break;
            }
        }
        // Leave no pointer into `text` behind.
        status = U_ZERO_ERROR;
        ubrk_setText(breaks, nullptr, 0, &status);
        return;
    }
    for (qsizetype offset = 0; offset < text.size();) {
        const bool pair = text.at(offset).isHighSurrogate() && offset + 1 < text.size() &&
                          text.at(offset + 1).isLowSurrogate();
        offset += pair ? 2 : 1;
        if (!visit(offset)) {
            break;
        }
    }
}

} // namespace

qsizetype graphemeCount(const QString& text)
{
    if (isPrintableAscii(text)) {
        return text.size();
    }
    qsizetype count = 0;
    forEachGraphemeEnd(text, [&](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QString graphemePrefix(const QString& text, qsizetype maxCount)
{
    if (maxCount <= 0) {
        return {};
    }
    if (isPrintableAscii(text)) {
        return text.left(maxCount);
    }
    qsizetype count = 0;
    qsizetype cut = 0;
    forEachGraphemeEnd(text, [&](qsizetype end) {
        if (count == maxCount) {
            return false;
        }
        ++count;
        cut = end;
        return true;
    });
    return text.left(cut);
}

QString trimmedText(const QString& text)
{
    // QChar::isSpace covers exactly the Unicode white-space and newline sets.
    return text.trimmed();
}

std::optional<QString> trimmedNonEmpty(const QString& text)
{
    QString trimmed = trimmedText(text);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace vellomark
