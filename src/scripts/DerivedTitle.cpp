#include "scripts/DerivedTitle.h"

#include "base/GraphemeText.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tavilo {

namespace {

bool isLineBreak(UChar32 c)
{
    // LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isHorizontalSpace(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

} // namespace

std::string derivedTitle(std::string_view text, std::string_view untitled)
{
    // Read in the UTF-8 as it stands: the title is asked for often (the tray's hover text
    // follows a run), and a script may be one paragraph of many pages.
    const char* const s = text.data();
    const auto size = static_cast<int32_t>(text.size());
    auto codePointAt = [&](int32_t at, int32_t& after) {
        UChar32 c = 0;
        after = at;
        U8_NEXT(s, after, size, c);
        return c < 0 ? UChar32 { 0xFFFD } : c;
    };

    // The first non-empty line.
    int32_t start = 0, after = 0;
    while (start < size && isLineBreak(codePointAt(start, after)))
        start = after;
    int32_t end = start;
    while (end < size && !isLineBreak(codePointAt(end, after)))
        end = after;

    while (start < end && isHorizontalSpace(codePointAt(start, after)))
        start = after;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(s, start, previous, c);
        if (!isHorizontalSpace(c))
            break;
        end = previous;
    }
    if (start == end)
        return std::string(untitled);
    return graphemePrefix(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), kDerivedTitleLength);
}

bool isBlankText(std::string_view text)
{
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
        const UChar32 c = unicode.char32At(i);
        if (!isLineBreak(c) && !isHorizontalSpace(c))
            return false;
    }
    return true;
}

} // namespace tavilo
