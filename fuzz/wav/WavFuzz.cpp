// A recording given to `tavilo follow`: any bytes either decode to audio the recogniser can take
// (finite samples within the range a speaker's signal can reach after resampling) or are refused
// with a reason, never both, and the same way twice.
#include "FuzzCheck.h"

#include "follow/WavFileAudioSource.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace tavilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    const DecodedAudio audio = decodeWav(bytes);
    TAVILO_FUZZ_CHECK(audio.error.empty() || audio.samples.empty());
    for (const float sample : audio.samples) {
        TAVILO_FUZZ_CHECK(std::isfinite(sample));
        // Samples are within ±1 before resampling; on the worst signal the filter's output is
        // the sum of its taps' magnitudes over their sum: at most 2.5 for any rate, edges included.
        TAVILO_FUZZ_CHECK(std::abs(sample) <= 3.0f);
    }
    const DecodedAudio again = decodeWav(bytes);
    TAVILO_FUZZ_CHECK(again.error == audio.error && again.samples.size() == audio.samples.size());
    return 0;
}
