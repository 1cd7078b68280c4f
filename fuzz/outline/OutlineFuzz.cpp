// A script is whatever a speaker pastes or imports: any bytes must parse, the same way twice,
// with an outline that holds together.
#include "FuzzCheck.h"

#include "core/ReadingEstimate.h"
#include "cue/CueScript.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tavilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CueScript script = CueScript::parse(text);
    TAVILO_FUZZ_CHECK(CueScript::parse(text) == script);
    // Sections come only from headings; a budget is never negative and the total adds them up.
    TAVILO_FUZZ_CHECK(script.sections.empty() || script.hasStructure);
    if (!script.hasStructure)
        TAVILO_FUZZ_CHECK(script.spokenOnly == text);
    int64_t total = 0;
    for (const CueSection& section : script.sections) {
        if (section.timeBudgetSeconds) {
            TAVILO_FUZZ_CHECK(*section.timeBudgetSeconds >= 0);
            total += *section.timeBudgetSeconds;
        }
    }
    TAVILO_FUZZ_CHECK(script.totalBudgetSeconds() == total);
    // Nothing is made up: the spoken text is never longer than the script.
    TAVILO_FUZZ_CHECK(script.spokenOnly.size() <= text.size());
    // The reading estimate of the same text counts words and never goes negative.
    TAVILO_FUZZ_CHECK(estimateWordCount(text) >= 0);
    const double seconds = estimatedDurationSeconds(text, 80);
    TAVILO_FUZZ_CHECK(!(seconds < 0));
    return 0;
}
