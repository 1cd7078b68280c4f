/*
 * Bounded collection of extracted text, plus the UTF-8 helpers behind it. The append methods
 * refuse any addition that would pass the limit and latch an overflow flag. appendCodePoint
 * encodes to UTF-8 and then goes through append. take hands the text out only when nothing was
 * refused and the text is not blank. Trimming decodes code points from each end with decodeAt,
 * using previousStart to step backwards.
 */
#include "ExtractedText.h"

namespace tavilo {

namespace {

// The Unicode White_Space set, so next line (0x85) and no-break space (0xA0) count as well.
bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `text[at]` and its length in bytes; a byte that starts no
// valid sequence counts as one unknown character.
std::pair<char32_t, size_t> decodeAt(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return { lead, 1 };
    // A stray continuation byte (0x80 to 0xBF) gets length 0 and becomes U+FFFD, as does a
    // sequence cut off by the end of the text.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size())
        return { 0xFFFD, 1 };
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    char32_t c = lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return { 0xFFFD, 1 };
        c = (c << 6) | (next & 0x3F);
    }
    return { c, length };
}

// The start of the last code point before `end`.
size_t previousStart(std::string_view text, size_t end)
{
    size_t at = end - 1;
    // Backs over at most three continuation bytes and never below 0: for "é" (C3 A9) with end 2 it
    // returns 0.
    while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

} // namespace

void ExtractedText::append(std::string_view text)
{
    // Comparing against the room left, rather than summing, cannot overflow because the held size
    // never exceeds the limit. With limit 10, 8 bytes held and 3 offered, 3 > 2 refuses. The flag
    // stays set, so text never resumes after a gap.
    if (m_overflowed || text.size() > m_limit - m_text.size()) {
        m_overflowed = true;
        return;
    }
    m_text.append(text);
}

void ExtractedText::appendRepeated(char c, size_t count)
{
    if (m_overflowed || count > m_limit - m_text.size()) {
        m_overflowed = true;
        return;
    }
    m_text.append(count, c);
}

void ExtractedText::appendCodePoint(char32_t c)
{
    const bool allowedControl = c == 0x09 || c == 0x0A || c == 0x0D;
    // Tab, line feed and carriage return are the only controls kept; surrogates, U+FFFE, U+FFFF
    // and values past U+10FFFF are dropped silently.
    if ((c < 0x20 && !allowedControl) || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF)
        return;
    char bytes[4];
    size_t length = 0;
    if (c < 0x80) {
        bytes[length++] = static_cast<char>(c);
    } else if (c < 0x800) {
        bytes[length++] = static_cast<char>(0xC0 | (c >> 6));
        bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes for the rest of the first plane: U+20AC gives E2 82 AC.
        bytes[length++] = static_cast<char>(0xE0 | (c >> 12));
        bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes[length++] = static_cast<char>(0xF0 | (c >> 18));
        bytes[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    append(std::string_view(bytes, length));
}

std::optional<std::string> ExtractedText::take()
{
    if (m_overflowed || isBlank(m_text))
        return std::nullopt;
    return std::move(m_text);
}

std::string_view trimWhitespaceAndNewlines(std::string_view text)
{
    size_t start = 0;
    while (start < text.size()) {
        const auto [c, length] = decodeAt(text, start);
        if (!isWhiteSpace(c))
            break;
        start += length;
    }
    size_t end = text.size();
    while (end > start) {
        const size_t at = previousStart(text, end);
        const auto [c, length] = decodeAt(text, at);
        // Trimming stops when the bytes back to `end` are not one whole sequence, such as a stray
        // continuation byte, so only complete white space characters are removed.
        if (at + length != end || !isWhiteSpace(c))
            break;
        end = at;
    }
    return text.substr(start, end - start);
}

} // namespace tavilo
