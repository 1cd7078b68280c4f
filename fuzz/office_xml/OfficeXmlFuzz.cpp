// The XML inside a document is as untrusted as the package: any bytes read as a DOCX main
// part, a Word 2003 document or an ODT content part give a text that is not blank, or nothing,
// never a crash.
#include "FuzzCheck.h"

#include "documents/office/DocxReader.h"
#include "documents/office/ExtractedText.h"
#include "documents/office/OdtReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

using namespace tavilo;

namespace {

void check(const std::optional<std::string>& text)
{
    if (text) {
        TAVILO_FUZZ_CHECK(!isBlank(*text));
        TAVILO_FUZZ_CHECK(text->size() <= ExtractedText::kDefaultLimit);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    check(docxDocumentPartText(input));
    check(wordprocessingMLText(input));
    check(odtContentText(input));
    return 0;
}
