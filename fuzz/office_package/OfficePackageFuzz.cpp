// DOCX and ODT packages come from anywhere: any bytes read as either package give a text that
// is not blank, or nothing, never a crash. The same bytes taken as a script and written as
// either package read back as the same text.
#include "FuzzCheck.h"

#include "documents/office/ExtractedText.h"
#include "documents/office/OfficeDocuments.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tavilo;

namespace {

// Whether `text` is UTF-8 made only of characters XML can carry.
bool isXmlCharacters(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        if (length == 0 || at + length > text.size())
            return false;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
        if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || c == 0xFFFE || c == 0xFFFF)
            return false;
        at += length;
    }
    return true;
}

// What a script reads back as: line ends as "\n", control characters other than tabs gone.
std::string expectedReadBack(std::string_view text)
{
    std::string expected;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            expected += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
            expected += c;
        }
    }
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    for (const char* extension : { "docx", "odt" }) {
        const auto text = readOfficeDocumentBytes(input, extension);
        if (text) {
            TAVILO_FUZZ_CHECK(!isBlank(*text));
            TAVILO_FUZZ_CHECK(text->size() <= ExtractedText::kDefaultLimit);
        }
    }

    if (isXmlCharacters(input)) {
        const std::string expected = expectedReadBack(input);
        for (const char* extension : { "docx", "odt" }) {
            const auto bytes = officeDocumentBytes(input, extension);
            TAVILO_FUZZ_CHECK(bytes.has_value());
            const auto readBack = readOfficeDocumentBytes(*bytes, extension);
            if (isBlank(expected))
                TAVILO_FUZZ_CHECK(!readBack.has_value());
            else
                TAVILO_FUZZ_CHECK(readBack == expected);
        }
    }
    return 0;
}
