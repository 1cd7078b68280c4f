/*
 * Counts and cuts UTF-8 text by grapheme clusters, using ICU's character break iterator for the
 * root locale. graphemeCount converts the whole text to UTF-16 and counts the boundaries.
 * graphemePrefix walks the UTF-8 through a UText and stops after the requested number of clusters.
 * When the iterator cannot be created, both functions fall back to whole code points.
 */
#include "base/GraphemeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace tavilo {

namespace {

// Returns null on any ICU failure, which makes the caller fall back. The iterator keeps referring
// to text, so text must outlive it, as it does in graphemeCount.
std::unique_ptr<icu::BreakIterator> characterIterator(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator)
        return nullptr;
    iterator->setText(text);
    return iterator;
}

} // namespace

size_t graphemeCount(std::string_view utf8)
{
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    auto iterator = characterIterator(text);
    if (!iterator)
        return static_cast<size_t>(text.countChar32());
    size_t count = 0;
    iterator->first();
    // Each next() moves to the following boundary, so the number of steps equals the number of
    // clusters. Empty text gives 0, and "e" followed by a combining acute accent gives 1.
    while (iterator->next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

std::string graphemePrefix(std::string_view utf8, size_t count)
{
    // Walked in the UTF-8 as it stands, so only the prefix is read however long the text.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status), &utext_close);
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (iterator && U_SUCCESS(status))
        iterator->setText(text.get(), status);
    size_t end = 0;
    if (iterator && U_SUCCESS(status)) {
        iterator->first();
        for (size_t i = 0; i < count; ++i) {
            // Stops early when the text has fewer clusters than count, which leaves current() at
            // the end of the text.
            if (iterator->next() == icu::BreakIterator::DONE)
                break;
        }
        // Because the UText was opened over UTF-8, current() is a byte offset into utf8.
        end = static_cast<size_t>(iterator->current());
    } else {
        // Without break data, fall back to whole code points.
        const auto size = static_cast<int32_t>(utf8.size());
        int32_t at = 0;
        for (size_t i = 0; i < count && at < size; ++i)
            U8_FWD_1(utf8.data(), at, size);
        end = static_cast<size_t>(at);
    }
    // Malformed bytes in the prefix come out as U+FFFD, as they are counted.
    const std::string_view prefix = utf8.substr(0, end);
    std::string result;
    // The round trip through UnicodeString replaces malformed bytes with U+FFFD.
    icu::UnicodeString::fromUTF8(icu::StringPiece(prefix.data(), static_cast<int32_t>(prefix.size()))).toUTF8String(result);
    return result;
}

} // namespace tavilo
