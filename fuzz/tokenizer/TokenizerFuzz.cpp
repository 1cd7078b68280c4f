// Scripts and transcripts are tokenised for alignment: any bytes must give tokens whose
// ranges lie in order within the text.
#include "FuzzCheck.h"

#include "base/GraphemeText.h"
#include "follow/ScriptTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tavilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tokens = tokenize(text);
    const int64_t characters = static_cast<int64_t>(graphemeCount(text));
    int64_t lastStart = 0;
    for (const ScriptToken& token : tokens) {
        TAVILO_FUZZ_CHECK(!token.text.empty());
        TAVILO_FUZZ_CHECK(token.start >= lastStart);
        TAVILO_FUZZ_CHECK(token.start < token.end);
        TAVILO_FUZZ_CHECK(token.end <= characters);
        lastStart = token.start;
    }
    TAVILO_FUZZ_CHECK(tokenize(text) == tokens);
    return 0;
}
