// RTF comes from anywhere: the reader gives valid UTF-8 or nothing, never crashes, and what
// our writer makes of any text reads back as that text.
#include "FuzzCheck.h"

#include "documents/PlainTextDecoding.h"
#include "documents/RtfReader.h"
#include "documents/RtfWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tavilo;

namespace {

// Lines as the reader gives them back: ended by "\n" alone.
std::string withNewlines(std::string_view text)
{
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lines += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += text[i];
        }
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const auto text = readRtf(input)) {
        TAVILO_FUZZ_CHECK(decodeUtf8(*text).has_value());
        TAVILO_FUZZ_CHECK(readRtf(rtfFromText(*text)) == withNewlines(*text));
    }
    // The input taken as text: every valid UTF-8 text makes a round trip.
    if (decodeUtf8(input))
        TAVILO_FUZZ_CHECK(readRtf(rtfFromText(input)) == withNewlines(input));
    return 0;
}
