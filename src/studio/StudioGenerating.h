#pragma once

#include "studio/StudioError.h"
#include "studio/StudioFormats.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavilo {

// Receives one generation on the main loop: the script's pieces in order (concatenated
// without separators they make the script), then exactly one end, without an error when the
// script is complete. Nothing is called inside stream(), and nothing after cancel().
struct StudioStreamConsumer {
    std::function<void(std::string chunk)> onChunk;
    std::function<void(std::optional<StudioError> error)> onEnd;
};

// One generation in progress. Cancelling (or destroying the handle) stops the production and
// its network work; the pieces received so far stay with the consumer, and no error follows.
class StudioStream {
public:
    virtual ~StudioStream() = default;
    virtual void cancel() = 0;
};

// What the studio generates with: the gateway client or the offline samples. The wizard
// works against this alone and never learns which one it has.
class StudioGenerating {
public:
    virtual ~StudioGenerating() = default;

    // Starts generating and returns at once.
    [[nodiscard]] virtual std::unique_ptr<StudioStream> stream(const StudioRequest& request, StudioStreamConsumer consumer) = 0;

    // Generations left today, as the gateway last said; none when it has not said (and always
    // none for the offline samples).
    virtual std::optional<int64_t> quotaRemaining() const = 0;
};

} // namespace tavilo
