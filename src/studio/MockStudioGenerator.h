#pragma once

#include "base/MainLoop.h"
#include "studio/StudioGenerating.h"

#include <string>
#include <vector>

namespace tavilo {

// The studio's generator when no gateway can be used: a fixed sample cue script for the
// request's template and language, filled with what the user typed where the sample has a
// slot, streamed in pieces of six characters every 18 ms so it grows as a real answer would.
// The same request always gives the same text; it never fails and has no quota.
class MockStudioGenerator final : public StudioGenerating {
public:
    static constexpr size_t kChunkCharacters = 6;
    static constexpr Duration kChunkPause = std::chrono::milliseconds(18);

    // loop must outlive the generator and its streams.
    explicit MockStudioGenerator(MainLoop& loop);

    [[nodiscard]] std::unique_ptr<StudioStream> stream(const StudioRequest& request, StudioStreamConsumer consumer) override;
    std::optional<int64_t> quotaRemaining() const override { return std::nullopt; }

    // The sample the request gets, whole.
    static std::string sampleText(const StudioRequest& request);
    // The pieces a text is streamed in: six characters (grapheme clusters) each, the last
    // one shorter when the length is not a multiple of six.
    static std::vector<std::string> chunks(const std::string& text);

private:
    MainLoop& m_loop;
};

} // namespace tavilo
