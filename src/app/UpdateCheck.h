#pragma once

#include "app/UpdateFeed.h"
#include "base/HttpFetch.h"
#include "base/PreferencesStore.h"
#include "strings/LocalizationManager.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tavilo {

// What one check for updates found out.
struct UpdateCheckOutcome {
    enum class Kind {
        // The feed names this very version.
        upToDate,
        // The feed names an older version (a feed not yet updated after a release, or a
        // build newer than the feed): nothing to install, so it reads as up to date.
        feedIsOlder,
        newerAvailable,
        couldNotCheck,
    };
    enum class Reason {
        none,
        // No answer; systemMessage has the HTTP library's words.
        unreachable,
        // An answer other than 2xx; httpStatus has it.
        httpStatus,
        // An answer that is no feed (or too long to be one); detail says what is wrong.
        malformedFeed,
        // The feed address, or one it redirected to, is not an http or https address.
        badAddress,
    };

    Kind kind = Kind::couldNotCheck;
    Reason reason = Reason::none;
    std::string systemMessage;
    long httpStatus = 0;
    std::string detail;
    // The feed that was read, for every kind but couldNotCheck.
    UpdateFeed feed;
};

// The outcome of an answer to the feed request, for the version running now. A running
// version that is no version (never so in a release build) counts as older than any feed.
UpdateCheckOutcome evaluateUpdateResponse(const HttpResponse& response, std::string_view currentVersion);

// What the dialog shows for an outcome, in the interface language.
struct UpdateMessage {
    static constexpr size_t kMaxNoteLines = 12;
    static constexpr size_t kMaxNoteCharacters = 500;

    enum class Tone { information, warning };
    Tone tone = Tone::information;
    std::string title;
    std::string text;
    // The release notes of a newer version, plain text, cut to kMaxNoteLines lines and
    // kMaxNoteCharacters characters (ending in "…" when cut); may be empty.
    std::string notes;
    // The page of a newer version, with the label of the button that opens it; both empty
    // otherwise.
    std::string url;
    std::string openLabel;
    std::string closeLabel;
};

UpdateMessage updateMessage(const UpdateCheckOutcome& outcome, std::string_view currentVersion,
    const LocalizationManager& localization);

// Checks the release feed on demand, one check at a time. The feed's address is
// kDefaultFeedUrl unless the preferences hold a text under "updateFeedURL".
class UpdateChecker {
public:
    static constexpr const char* kFeedUrlKey = "updateFeedURL";
    static constexpr const char* kDefaultFeedUrl = "https://tavilo.app/releases/linux/feed.json";
    static constexpr Duration kTimeout = std::chrono::seconds(15);
    static constexpr size_t kMaxFeedBytes = 64 * 1024;
    static constexpr int kMaxRedirects = 3;

    using Completion = std::function<void(const UpdateCheckOutcome&)>;

    UpdateChecker(HttpFetcher& fetcher, const PreferencesStore& preferences, std::string currentVersion);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Starts a check and returns true; done runs on the main loop with the outcome. While a
    // check runs, another request does nothing and returns false.
    bool check(Completion done);
    bool isChecking() const { return m_checking; }

    std::string feedUrl() const;
    // The request a check sends: the feed's address with the limits above and the
    // User-Agent "Tavilo/<version>".
    HttpRequest request() const;
    const std::string& currentVersion() const { return m_currentVersion; }

private:
    HttpFetcher& m_fetcher;
    const PreferencesStore& m_preferences;
    std::string m_currentVersion;
    bool m_checking = false;
    // Lets a completion that arrives after this checker is gone see so.
    std::shared_ptr<UpdateChecker*> m_self;
};

} // namespace tavilo
