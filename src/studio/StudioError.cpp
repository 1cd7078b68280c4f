/*
 * Maps each failure kind to its string-table key and builds the user's text from it; errorText
 * gets the key from textKey, looks it up through the localization manager, and adds the reset time
 * in parentheses only for a used-up quota that has one.
 */
#include "studio/StudioError.h"

#include "strings/LocalizationManager.h"

namespace tavilo {

LK textKey(StudioError::Kind kind)
{
    switch (kind) {
    case StudioError::Kind::quotaExceeded:
        return LK::stuErrQuota;
    case StudioError::Kind::offline:
        return LK::stuErrOffline;
    case StudioError::Kind::upstreamFailed:
        return LK::stuErrUpstream;
    case StudioError::Kind::maintenance:
        return LK::stuErrMaintenance;
    case StudioError::Kind::badRequest:
    case StudioError::Kind::interrupted:
        return LK::stuErrGeneric;
    }
    // Reached only for a value outside the listed enumerators, since every case above returns.
    return LK::stuErrGeneric;
}

std::string errorText(const StudioError& error, const LocalizationManager& localization)
{
    std::string text = localization.text(textKey(error.kind));
    if (error.kind == StudioError::Kind::quotaExceeded && error.resetHint)
        text += " (" + *error.resetHint + ")";
    return text;
}

} // namespace tavilo
