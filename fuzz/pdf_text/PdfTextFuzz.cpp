// A PDF comes from anywhere: any bytes give a trimmed text that is not blank, or nothing,
// never a crash.
#include "FuzzCheck.h"

#include "documents/office/ExtractedText.h"
#include "documents/office/PdfText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tavilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto text = pdfTextFromBytes(input)) {
        TAVILO_FUZZ_CHECK(!text->empty());
        TAVILO_FUZZ_CHECK(trimWhitespaceAndNewlines(*text) == *text);
    }
    return 0;
}
