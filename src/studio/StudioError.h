#pragma once

#include "strings/LK.h"

#include <optional>
#include <string>

namespace tavilo {

class LocalizationManager;

// Why a generation failed. Cancelling is not a failure: a cancelled stream just stops.
struct StudioError {
    enum class Kind {
        quotaExceeded, // the daily quota is used up; resetHint, when known, says when it resets
        offline, // the network or the host cannot be reached, or the gateway went silent
        upstreamFailed, // an unexpected status, or an answer that is not HTTP
        maintenance,
        badRequest,
        interrupted, // anything else while sending or streaming
    };

    Kind kind = Kind::interrupted;
    // A local time of day, for quotaExceeded only.
    std::optional<std::string> resetHint;

    static StudioError of(Kind kind) { return StudioError { kind, std::nullopt }; }
    bool operator==(const StudioError&) const = default;
};

// The string-table key of the error's text.
LK textKey(StudioError::Kind kind);
// The text the user sees: the key's text, and for a quota with a hint " (hint)" after it.
std::string errorText(const StudioError& error, const LocalizationManager& localization);

} // namespace tavilo
