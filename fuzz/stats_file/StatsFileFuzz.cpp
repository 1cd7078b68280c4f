// The statistics file is read back at every launch: any bytes must decode to sessions or to
// nothing, and sessions written out again read back the same.
#include "FuzzCheck.h"

#include "stats/StatsStore.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tavilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto sessions = StatsStore::decode(text);
    if (!sessions)
        return 0;
    const auto again = StatsStore::decode(StatsStore::encode(*sessions));
    TAVILO_FUZZ_CHECK(again.has_value());
    TAVILO_FUZZ_CHECK(again->size() == sessions->size());
    for (size_t i = 0; i < sessions->size(); ++i) {
        const RehearsalSession& a = (*sessions)[i];
        const RehearsalSession& b = (*again)[i];
        TAVILO_FUZZ_CHECK(a.id == b.id);
        TAVILO_FUZZ_CHECK(a.scriptID == b.scriptID);
        TAVILO_FUZZ_CHECK(a.scriptTitle == b.scriptTitle);
        TAVILO_FUZZ_CHECK(a.words == b.words);
        TAVILO_FUZZ_CHECK(a.reachedEnd == b.reachedEnd);
        TAVILO_FUZZ_CHECK(std::isfinite(b.duration) && std::isfinite(b.completion));
    }
    return 0;
}
