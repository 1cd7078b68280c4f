// The library is one stored value: any bytes must decode to a list or to nothing, and a list
// written out again reads back the same.
#include "FuzzCheck.h"

#include "scripts/ScriptLibrary.h"

#include <cstddef>
#include <cstdint>

using namespace tavilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes bytes(data, data + size);
    const auto list = ScriptLibrary::decode(bytes);
    if (!list)
        return 0;
    const auto written = ScriptLibrary::encode(*list);
    TAVILO_FUZZ_CHECK(written.has_value());
    const auto again = ScriptLibrary::decode(*written);
    TAVILO_FUZZ_CHECK(again.has_value());
    // The JSON reader takes only valid UTF-8, so every text comes back exactly.
    TAVILO_FUZZ_CHECK(*again == *list);
    return 0;
}
