// A script's title is read from its text as it stands: for any bytes it must be what the
// first non-empty line, trimmed and cut to the title's length, reads as in UTF-16.
#include "FuzzCheck.h"

#include "base/GraphemeText.h"
#include "scripts/DerivedTitle.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using namespace tavilo;

namespace {

bool isLineBreak(UChar32 c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
bool isHorizontalSpace(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// The whole text in UTF-16, walked the plain way.
std::string expectedTitle(std::string_view text, std::string_view untitled)
{
    const icu::UnicodeString unicode
        = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const int32_t length = unicode.length();
    int32_t start = 0;
    while (start < length && isLineBreak(unicode.char32At(start)))
        start = unicode.moveIndex32(start, 1);
    int32_t end = start;
    while (end < length && !isLineBreak(unicode.char32At(end)))
        end = unicode.moveIndex32(end, 1);
    while (start < end && isHorizontalSpace(unicode.char32At(start)))
        start = unicode.moveIndex32(start, 1);
    while (end > start && isHorizontalSpace(unicode.char32At(unicode.moveIndex32(end, -1))))
        end = unicode.moveIndex32(end, -1);
    if (start == end)
        return std::string(untitled);
    // The first characters (grapheme clusters) of the line.
    const icu::UnicodeString line = unicode.tempSubStringBetween(start, end);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t cut = line.length();
    if (U_SUCCESS(status) && characters) {
        characters->setText(line);
        characters->first();
        for (size_t i = 0; i < kDerivedTitleLength; ++i) {
            if (characters->next() == icu::BreakIterator::DONE)
                break;
        }
        cut = characters->current();
    }
    std::string title;
    line.tempSubString(0, cut).toUTF8String(title);
    return title;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string title = derivedTitle(text, "Untitled");
    TAVILO_FUZZ_CHECK(title == expectedTitle(text, "Untitled"));
    TAVILO_FUZZ_CHECK(graphemeCount(title) <= kDerivedTitleLength);
    return 0;
}
