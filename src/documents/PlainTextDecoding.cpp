/*
 * Decodes a file's bytes as text by trying encodings in a fixed order. Each candidate must decode,
 * must not be blank and must pass looksLikeText, otherwise the next one is tried. Blankness and
 * trimming both rely on isWhiteSpaceOrLineBreak, which counts the ASCII controls tab through
 * carriage return, next line, and the Unicode space, line and paragraph separators.
 */
#include "documents/PlainTextDecoding.h"

#include "documents/IcuConversion.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <initializer_list>

namespace tavilo {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isWhiteSpaceOrLineBreak(UChar32 c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

using Decoder = std::optional<std::string> (*)(std::string_view);

// The first decoding of the list that gives text that is not blank.
std::optional<std::string> firstNotBlank(std::string_view bytes, std::initializer_list<Decoder> decoders)
{
    // The order matters: strict decodings such as UTF-8 and UTF-16 with a mark come first, because
    // ISO Latin 1 accepts any byte.
    for (Decoder decode : decoders) {
        auto text = decode(bytes);
        if (text && !isBlankDocumentText(*text) && looksLikeText(*text))
            return text;
    }
    return std::nullopt;
}

std::optional<std::string> decodeLatin1(std::string_view bytes)
{
    return decodeSingleByte(bytes, "ISO-8859-1");
}

std::optional<std::string> decodeMacRoman(std::string_view bytes)
{
    return decodeSingleByte(bytes, "macintosh");
}

} // namespace

bool isBlankDocumentText(std::string_view utf8)
{
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    // U8_NEXT gives a negative c for an ill-formed sequence, so invalid UTF-8 is not blank. Empty
    // input never enters the loop and counts as blank.
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0 || !isWhiteSpaceOrLineBreak(c))
            return false;
    }
    return true;
}

std::string trimmedDocumentText(std::string_view utf8)
{
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !isWhiteSpaceOrLineBreak(c))
            break;
        start = next;
    }
    int32_t end = length;
    // U8_PREV is bounded by start, so the backward scan never steps into the part already trimmed
    // at the front. For "  ab\n", start ends at 2, end at 4, and the result is "ab".
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(s, start, previous, c);
        if (c < 0 || !isWhiteSpaceOrLineBreak(c))
            break;
        end = previous;
    }
    return std::string(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

std::optional<std::string> decodeUtf8(std::string_view bytes)
{
    // Only the mark is removed; the remaining bytes are returned unchanged when they validate.
    if (bytes.starts_with(kUtf8Bom))
        bytes.remove_prefix(kUtf8Bom.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int64_t>(bytes.size());
    for (int64_t i = 0; i < length;) {
        // ASCII needs no decoding; most of a script is ASCII.
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        // U8_NEXT takes 32-bit indexes; step through the multi-byte sequence in a window.
        const int32_t window = static_cast<int32_t>(std::min<int64_t>(4, length - i));
        int32_t offset = 0;
        UChar32 c = 0;
        U8_NEXT(s + i, offset, window, c);
        if (c < 0)
            return std::nullopt;
        i += offset;
    }
    return std::string(bytes);
}

std::optional<std::string> decodeUtf16(std::string_view bytes)
{
    const char* converter = nullptr;
    if (bytes.starts_with("\xFF\xFE"))
        converter = "UTF-16LE";
    else if (bytes.starts_with("\xFE\xFF"))
        converter = "UTF-16BE";
    // The length includes the two-byte mark, so an even total also means an even number of bytes
    // after the mark.
    if (!converter || bytes.size() % 2 != 0)
        return std::nullopt;
    return convertToUtf8(bytes.substr(2), converter);
}

std::optional<std::string> decodeSingleByte(std::string_view bytes, const char* converterName)
{
    // The converter is opened with InvalidBytes::fail, so a byte that has no character in that
    // encoding yields nothing.
    return convertToUtf8(bytes, converterName);
}

bool looksLikeText(std::string_view utf8)
{
    // This checks bytes, not code points: every byte of a multi-byte UTF-8 sequence is 0x80 or
    // above, so only ASCII controls and DEL can fail it.
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab, line breaks, form feed and escape (terminal colours in a log) occur in text files;
        // NUL and the other C0 controls, and DEL, only in binary data.
        const bool textControl = byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r' || byte == 0x1b;
        if ((byte < 0x20 && !textControl) || byte == 0x7f)
            return false;
    }
    return true;
}

std::optional<std::string> decodePlainText(std::string_view bytes)
{
    return firstNotBlank(bytes, { decodeUtf8, decodeUtf16, decodeLatin1, decodeMacRoman });
}

std::optional<std::string> decodeToolOutput(std::string_view bytes)
{
    // Single-byte encodings are not tried here, so output in neither UTF-8 nor UTF-16 with a mark
    // gives nothing.
    return firstNotBlank(bytes, { decodeUtf8, decodeUtf16 });
}

} // namespace tavilo
