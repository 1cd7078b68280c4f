#include "documents/RtfWriter.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

namespace tavilo {

namespace {

void appendUnicode(std::string& rtf, UChar32 c)
{
    UChar units[2];
    int32_t count = 0;
    U16_APPEND_UNSAFE(units, count, c);
    for (int32_t i = 0; i < count; ++i) {
        const int value = units[i] > 32767 ? static_cast<int>(units[i]) - 65536 : static_cast<int>(units[i]);
        // The fallback is "?" written as \'3f: some readers (pandoc 2.17) drop the character
        // after a literal "?" that follows \uN.
        rtf += "\\u" + std::to_string(value) + "\\'3f";
    }
}

void appendHexByte(std::string& rtf, unsigned char byte)
{
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\'%02x", byte);
    rtf += escaped;
}

} // namespace

std::string rtfFromText(std::string_view utf8)
{
    // Helvetica at 12 points, as other systems write text without attributes; every system
    // maps the name to its own sans-serif font.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}\n"
                      "\\pard\\plain\\f0\\fs24 ";
    rtf.reserve(rtf.size() + utf8.size() * 2 + 2);
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            c = 0xFFFD;
        switch (c) {
        case '\r':
            if (i < length && s[i] == '\n')
                ++i;
            [[fallthrough]];
        case '\n':
            rtf += "\\par\n";
            break;
        case '\t':
            rtf += "\\tab ";
            break;
        case '\\':
        case '{':
        case '}':
            rtf += '\\';
            rtf += static_cast<char>(c);
            break;
        default:
            if (c < 0x20 || c == 0x7F)
                appendHexByte(rtf, static_cast<unsigned char>(c));
            else if (c < 0x80)
                rtf += static_cast<char>(c);
            else
                appendUnicode(rtf, c);
            break;
        }
    }
    rtf += "}\n";
    return rtf;
}

} // namespace tavilo
