// A plain-text document may hold any bytes: decoding gives text that is valid UTF-8 and not
// blank, or nothing, and never crashes.
#include "FuzzCheck.h"

#include "documents/PlainTextDecoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tavilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto text = decodePlainText(input);
    if (text) {
        TAVILO_FUZZ_CHECK(decodeUtf8(*text).has_value());
        TAVILO_FUZZ_CHECK(!isBlankDocumentText(*text));
        const std::string trimmed = trimmedDocumentText(*text);
        TAVILO_FUZZ_CHECK(!trimmed.empty());
        TAVILO_FUZZ_CHECK(text->find(trimmed) != std::string::npos);
        TAVILO_FUZZ_CHECK(looksLikeText(*text));
    }
    // Text that is UTF-8 already comes back as it is, without its byte-order mark.
    if (const auto utf8 = decodeUtf8(input); utf8 && !isBlankDocumentText(*utf8) && looksLikeText(*utf8))
        TAVILO_FUZZ_CHECK(text == utf8);
    // Latin 1 takes every byte, so only blank bytes or binary data (control bytes) give nothing.
    if (!text) {
        const bool blank = input.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
        const bool binary = std::any_of(input.begin(), input.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && std::string_view("\t\n\v\f\r\x1B").find(c) == std::string_view::npos) || byte == 0x7f;
        });
        TAVILO_FUZZ_CHECK(blank || binary);
    }

    if (const auto tool = decodeToolOutput(input))
        TAVILO_FUZZ_CHECK(decodeUtf8(*tool).has_value() && !isBlankDocumentText(*tool));
    return 0;
}
