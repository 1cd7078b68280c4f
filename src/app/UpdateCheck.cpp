/*
 * Checks for a newer release. UpdateChecker sends one HTTP request for the feed, and
 * evaluateUpdateResponse turns the answer into an outcome. It first sorts out transport failures,
 * non-2xx statuses and malformed feeds, then compares the feed's version with the running one.
 * updateMessage turns that outcome into dialog texts in the interface language. m_checking allows
 * only one request at a time, and the completion reaches the checker only through a weak pointer
 * to m_self, so an answer that arrives after the checker is destroyed is dropped.
 */
#include "UpdateCheck.h"

#include "base/GraphemeText.h"

namespace tavilo {

namespace {

// Sets only the kind and the reason; the caller adds the message, status or detail that goes with
// the reason.
UpdateCheckOutcome couldNotCheck(UpdateCheckOutcome::Reason reason)
{
    UpdateCheckOutcome outcome;
    outcome.kind = UpdateCheckOutcome::Kind::couldNotCheck;
    outcome.reason = reason;
    return outcome;
}

// Release notes are written for a web page; the dialog shows their beginning.
std::string shortNotes(std::string_view notes)
{
    // Counts line breaks and stops at the kMaxNoteLines-th one, so the cut falls just before that
    // break.
    size_t lineBreaks = 0;
    size_t end = notes.size();
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i] == '\n' && ++lineBreaks == UpdateMessage::kMaxNoteLines) {
            end = i;
            break;
        }
    }
    // Twelve lines and a final line break are not cut.
    bool cut = end + 1 < notes.size();
    std::string shown(cut ? notes.substr(0, end) : notes);
    // The limit is counted in graphemes, so the cut never splits a character made of several code
    // points.
    if (graphemeCount(shown) > UpdateMessage::kMaxNoteCharacters) {
        shown = graphemePrefix(shown, UpdateMessage::kMaxNoteCharacters);
        cut = true;
    }
    if (!cut)
        return shown;
    // Trailing whitespace goes before the "…" is added; notes that are all whitespace up to the
    // cut become just "…".
    shown.erase(shown.find_last_not_of(" \t\r\n") + 1);
    return shown + "…";
}

} // namespace

UpdateCheckOutcome evaluateUpdateResponse(const HttpResponse& response, std::string_view currentVersion)
{
    using Reason = UpdateCheckOutcome::Reason;
    // transport maps to unreachable with the library's message, tooLarge to malformedFeed, and
    // refused to badAddress.
    switch (response.failure) {
    case HttpResponse::Failure::none:
        break;
    case HttpResponse::Failure::transport: {
        auto outcome = couldNotCheck(Reason::unreachable);
        outcome.systemMessage = response.message;
        return outcome;
    }
    case HttpResponse::Failure::tooLarge: {
        auto outcome = couldNotCheck(Reason::malformedFeed);
        outcome.detail = "the answer is longer than a feed can be";
        return outcome;
    }
    case HttpResponse::Failure::refused: {
        auto outcome = couldNotCheck(Reason::badAddress);
        outcome.systemMessage = response.message;
        return outcome;
    }
    }
    // Any status outside 200–299, such as 304 or 404, is reported with its number.
    if (response.status < 200 || response.status > 299) {
        auto outcome = couldNotCheck(Reason::httpStatus);
        outcome.httpStatus = response.status;
        return outcome;
    }
    auto parse = parseUpdateFeed(response.body);
    if (!parse.feed) {
        auto outcome = couldNotCheck(Reason::malformedFeed);
        outcome.detail = std::move(parse.error);
        return outcome;
    }

    UpdateCheckOutcome outcome;
    outcome.feed = std::move(*parse.feed);
    const auto current = parseVersion(currentVersion);
    // A running version that does not parse gives 1, so any feed reads as newer. For example, feed
    // "1.3.0" against running "1.2.9" gives 1, and the result is newerAvailable.
    const int order = current ? compareVersions(outcome.feed.parsedVersion, *current) : 1;
    outcome.kind = order > 0 ? UpdateCheckOutcome::Kind::newerAvailable
        : order == 0         ? UpdateCheckOutcome::Kind::upToDate
                             : UpdateCheckOutcome::Kind::feedIsOlder;
    return outcome;
}

UpdateMessage updateMessage(const UpdateCheckOutcome& outcome, std::string_view currentVersion,
    const LocalizationManager& localization)
{
    using Kind = UpdateCheckOutcome::Kind;
    using Reason = UpdateCheckOutcome::Reason;
    UpdateMessage message;
    message.title = localization.text(LK::updateTitle);
    message.closeLabel = localization.text(LK::updateOK);
    switch (outcome.kind) {
    case Kind::upToDate:
    // An older feed gets the same message as an equal one.
    case Kind::feedIsOlder:
        message.text = localization.format(LK::updateUpToDate, { currentVersion });
        return message;
    case Kind::newerAvailable:
        message.text = localization.format(LK::updateAvailable, { outcome.feed.version, currentVersion });
        // Only a newer version gets shortened notes, the page address and the open button; other
        // messages leave them empty.
        message.notes = shortNotes(outcome.feed.notes);
        message.url = outcome.feed.url;
        message.openLabel = localization.text(LK::updateOpenPage);
        return message;
    case Kind::couldNotCheck:
        break;
    }
    std::string reason;
    switch (outcome.reason) {
    case Reason::unreachable:
        reason = localization.format(LK::updateReasonUnreachable, { outcome.systemMessage });
        break;
    case Reason::httpStatus:
        reason = localization.format(LK::updateReasonHttpStatus, { outcome.httpStatus });
        break;
    // none shares the malformed-feed text.
    case Reason::none:
    case Reason::malformedFeed:
        reason = localization.text(LK::updateReasonMalformed);
        break;
    case Reason::badAddress:
        reason = localization.text(LK::updateReasonBadAddress);
        break;
    }
    // Only a failed check is shown as a warning.
    message.tone = UpdateMessage::Tone::warning;
    message.text = localization.format(LK::updateFailed, { reason });
    return message;
}

UpdateChecker::UpdateChecker(HttpFetcher& fetcher, const PreferencesStore& preferences, std::string currentVersion)
    : m_fetcher(fetcher)
    , m_preferences(preferences)
    , m_currentVersion(std::move(currentVersion))
    , m_self(std::make_shared<UpdateChecker*>(this))
{
}

UpdateChecker::~UpdateChecker() = default;

std::string UpdateChecker::feedUrl() const
{
    const auto stored = m_preferences.readText(kFeedUrlKey);
    // An empty stored text counts as no text, so the default address is used.
    return stored && !stored->empty() ? *stored : std::string(kDefaultFeedUrl);
}

HttpRequest UpdateChecker::request() const
{
    HttpRequest request;
    request.url = feedUrl();
    request.timeout = kTimeout;
    request.maxBodyBytes = kMaxFeedBytes;
    request.maxRedirects = kMaxRedirects;
    request.userAgent = "Tavilo/" + m_currentVersion;
    return request;
}

bool UpdateChecker::check(Completion done)
{
    // A second call while a fetch is pending sends nothing, and its done never runs.
    if (m_checking)
        return false;
    m_checking = true;
    m_fetcher.fetch(request(), [self = std::weak_ptr<UpdateChecker*>(m_self), done = std::move(done)](HttpResponse response) {
        // When the checker is gone, the answer is dropped and done is not called.
        const auto alive = self.lock();
        if (!alive)
            return;
        UpdateChecker& checker = **alive;
        // Cleared before done runs, so done can start another check.
        checker.m_checking = false;
        const UpdateCheckOutcome outcome = evaluateUpdateResponse(response, checker.m_currentVersion);
        if (done)
            done(outcome);
    });
    return true;
}

} // namespace tavilo
