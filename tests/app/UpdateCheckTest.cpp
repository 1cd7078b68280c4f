/*
 * Tests the update check: version parsing and ordering, reading the JSON feed, turning an HTTP
 * answer into an outcome and dialog text, and the UpdateChecker that issues requests.
 * parseVersion, compareVersions, parseUpdateFeed, evaluateUpdateResponse and updateMessage are
 * exercised case by case. The checker is driven through HeldFetcher, which queues each request and
 * completion so the test decides when, and with what, each is answered.
 */
#include "app/UpdateCheck.h"
#include "app/UpdateFeed.h"
#include "strings/LocalizationManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tavilo;

namespace {

Version version(const char* text)
{
    // A failed parse marks the test failed but still returns a default Version, so the comparisons
    // can go on.
    const auto parsed = parseVersion(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(Version {});
}

} // namespace

// Each row is newer than the one before; the versions within a row are the same version.
TEST(UpdateVersion, OrderFromOldestToNewest)
{
    // The rows encode the rules: numeric pre-release parts compare as numbers and sort before
    // text, a longer identifier list with the same start sorts later, a pre-release sorts before
    // its release, and missing parts, leading zeros, a "v" prefix and build metadata do not change
    // the version.
    const std::vector<std::vector<const char*>> ascending = {
        { "0.0.9" },
        { "0.1.0-1" },
        { "0.1.0-2", "0.1.0-02" },
        { "0.1.0-10" },
        { "0.1.0-alpha" },
        { "0.1.0-beta" },
        { "0.1.0-beta.2" },
        { "0.1.0-beta.11" },
        { "0.1.0-beta.rc" },
        { "0.1.0-rc.1" },
        { "0.1", "0.1.0", "v0.1.0", "V0.1.0.0", "0.1.0+build.7", "00.01.00" },
        { "0.1.1" },
        { "0.2.0" },
        { "0.10.0" },
        { "1.0.0-rc.1" },
        { "1.0.0", "1" },
        { "1.0.0.1" },
        { "999999999.0" },
    };
    // Every pair is compared, same row included, so each ordering is checked in both directions
    // and equal versions must give exactly 0.
    for (size_t i = 0; i < ascending.size(); ++i) {
        for (size_t j = 0; j < ascending.size(); ++j) {
            for (const char* a : ascending[i]) {
                for (const char* b : ascending[j]) {
                    SCOPED_TRACE(std::string(a) + " vs " + b);
                    const int order = compareVersions(version(a), version(b));
                    EXPECT_EQ(order < 0, i < j);
                    EXPECT_EQ(order == 0, i == j);
                    EXPECT_EQ(order > 0, i > j);
                }
            }
        }
    }
}

TEST(UpdateVersion, RefusesWhatIsNoVersion)
{
    // Refused are empty and bare-prefix texts, empty parts, letters or signs in numbers, empty
    // pre-release or build parts, spaces, underscores, commas, surrounding whitespace, seven
    // parts, a ten-digit part, a doubled prefix and bytes outside ASCII.
    for (const char* text : { "", "v", "1.", ".1", "1..2", "1.2a", "a.b", "-1.0", "1.0-", "1.0-beta..1",
             "1.0-be ta", "1.0-beta_1", "1.0+", "1.0+a+b", " 1.0", "1.0\n", "1.2.3.4.5.6.7", "1234567890.0",
             "vv1.0", "1,0", "1.0.0-\xe6\x94\xb9" }) {
        EXPECT_EQ(parseVersion(text), std::nullopt) << '"' << text << '"';
    }
    // Six parts is the most that is accepted.
    EXPECT_TRUE(parseVersion("1.2.3.4.5.6"));
    // At most 64 characters.
    EXPECT_TRUE(parseVersion("1.0-" + std::string(60, 'a')));
    EXPECT_FALSE(parseVersion("1.0-" + std::string(61, 'a')));
}

TEST(UpdateFeed, ReadsTheFeedOrSaysWhatIsWrong)
{
    struct Case {
        const char* document;
        const char* error; // nullptr when the feed reads
    };
    // The readable feeds show that unknown members are ignored, the scheme may be upper case, and
    // a leading byte-order mark is skipped; each failing case must give exactly its error text.
    const Case cases[] = {
        { R"({"version":"0.2.0","url":"https://tavilo.app/get","notes":"Faster.\nSmaller."})", nullptr },
        { R"({"url":"HTTP://127.0.0.1:8000/x?y#z","version":"v1.0-rc.1+7","extra":{"a":[1,2]}})", nullptr },
        { "\xef\xbb\xbf{\"version\":\"1\",\"url\":\"http://a\"}", nullptr },
        { "", "not a JSON document" },
        { "{\"version\":\"0.2.0\",", "not a JSON document" },
        { R"({"version":"0.2.0","url":"https://a"} {})", "not a JSON document" },
        { R"(["0.2.0"])", "not a JSON object" },
        { R"("0.2.0")", "not a JSON object" },
        { R"({"url":"https://a"})", "\"version\" is missing or not a text" },
        { R"({"version":2,"url":"https://a"})", "\"version\" is missing or not a text" },
        { R"({"version":"0.2.0"})", "\"url\" is missing or not a text" },
        { R"({"version":"0.2.0","url":null})", "\"url\" is missing or not a text" },
        { R"({"version":"0.2.0","url":"https://a","notes":["x"]})", "\"notes\" is not a text" },
        { R"({"version":"soon","url":"https://a"})", "\"version\" is not a version: soon" },
        { R"({"version":"0.2.0","url":"ftp://a/b"})", "\"url\" is not an http or https address" },
        { R"({"version":"0.2.0","url":"file:///etc/passwd"})", "\"url\" is not an http or https address" },
        { R"j({"version":"0.2.0","url":"javascript:alert(1)"})j", "\"url\" is not an http or https address" },
        { R"({"version":"0.2.0","url":"https://"})", "\"url\" is not an http or https address" },
        { R"({"version":"0.2.0","url":"https:///path"})", "\"url\" is not an http or https address" },
        { R"({"version":"0.2.0","url":"https://a b"})", "\"url\" is not an http or https address" },
        { R"({"version":"0.2.0","url":"https://a\u0000b"})", "\"url\" is not an http or https address" },
    };
    // Each case checks that a feed and an error are never both present.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const UpdateFeedParse parse = parseUpdateFeed(c.document);
        if (c.error) {
            EXPECT_FALSE(parse.feed);
            EXPECT_EQ(parse.error, c.error);
        } else {
            EXPECT_TRUE(parse.feed);
            EXPECT_EQ(parse.error, "");
        }
    }
    const auto first = parseUpdateFeed(cases[0].document);
    ASSERT_TRUE(first.feed);
    EXPECT_EQ(first.feed->version, "0.2.0");
    EXPECT_EQ(first.feed->url, "https://tavilo.app/get");
    EXPECT_EQ(first.feed->notes, "Faster.\nSmaller.");
    // The feed keeps the version text as given, along with a parsed form that compares equal to
    // "0.2".
    EXPECT_EQ(compareVersions(first.feed->parsedVersion, version("0.2")), 0);
    // A feed without notes has empty notes.
    EXPECT_EQ(parseUpdateFeed(cases[1].document).feed->notes, "");
}

TEST(UpdateFeed, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // 100000 nested arrays; reaching the expected error at all shows the parse returns without
    // overflowing the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(parseUpdateFeed(deep).error, "not a JSON object");
}

namespace {

// Status and body only; failure is left at its default.
HttpResponse answer(long status, std::string body)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

// A response that never got an HTTP answer, carrying a failure kind and its message.
HttpResponse failure(HttpResponse::Failure failure, std::string message)
{
    HttpResponse response;
    response.failure = failure;
    response.message = std::move(message);
    return response;
}

// A valid feed for the given version with fixed address and notes.
std::string feed(const char* version)
{
    return std::string(R"({"version":")") + version + R"(","url":"https://tavilo.app/get","notes":"New."})";
}

struct OutcomeCase {
    const char* name;
    HttpResponse response;
    UpdateCheckOutcome::Kind kind;
    UpdateCheckOutcome::Reason reason;
    const char* en;
    const char* zh;
};

// The running version is 0.1.0 throughout.
std::vector<OutcomeCase> outcomeCases()
{
    using Kind = UpdateCheckOutcome::Kind;
    using Reason = UpdateCheckOutcome::Reason;
    using Failure = HttpResponse::Failure;
    // A feed equal to the running version is up to date; an older one gets its own kind but the
    // same text.
    return {
        { "newer", answer(200, feed("0.2.0")), Kind::newerAvailable, Reason::none,
            "Tavilo 0.2.0 is available — you have 0.1.0.", "澜屿 0.2.0 已发布，你现在用的是 0.1.0。" },
        { "same", answer(200, feed("0.1")), Kind::upToDate, Reason::none,
            "Tavilo 0.1.0 is the latest version.", "澜屿 0.1.0 已是最新版本。" },
        { "older", answer(200, feed("0.1.0-rc.2")), Kind::feedIsOlder, Reason::none,
            "Tavilo 0.1.0 is the latest version.", "澜屿 0.1.0 已是最新版本。" },
        { "unreachable", failure(Failure::transport, "Couldn't connect to server"), Kind::couldNotCheck,
            Reason::unreachable,
            "Could not check for updates: the update server could not be reached (Couldn't connect to server)",
            "无法检查更新：连不上更新服务器（Couldn't connect to server）" },
        { "http status", answer(404, "<html>Not Found</html>"), Kind::couldNotCheck, Reason::httpStatus,
            "Could not check for updates: the update server answered with HTTP status 404",
            "无法检查更新：更新服务器返回了 HTTP 状态 404" },
        { "malformed", answer(200, "<html>"), Kind::couldNotCheck, Reason::malformedFeed,
            "Could not check for updates: the update information could not be read",
            "无法检查更新：更新信息无法识别" },
        { "too large", failure(Failure::tooLarge, "the answer is longer than 65536 bytes"), Kind::couldNotCheck,
            Reason::malformedFeed, "Could not check for updates: the update information could not be read",
            "无法检查更新：更新信息无法识别" },
        { "refused", failure(Failure::refused, "only http and https addresses are fetched"), Kind::couldNotCheck,
            Reason::badAddress, "Could not check for updates: the update address is not an http or https address",
            "无法检查更新：更新地址不是 http 或 https 地址" },
    };
}

} // namespace

TEST(UpdateCheckOutcome, EachAnswerGivesItsOutcomeAndDialogTextInBothLanguages)
{
    PreferencesStore store;
    NotificationCenter center;
    LocalizationManager texts(store, center);
    // One LocalizationManager is switched between the two languages for each case.
    for (const OutcomeCase& c : outcomeCases()) {
        SCOPED_TRACE(c.name);
        const UpdateCheckOutcome outcome = evaluateUpdateResponse(c.response, "0.1.0");
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.reason, c.reason);
        texts.setLanguage(AppLanguage::en);
        const UpdateMessage en = updateMessage(outcome, "0.1.0", texts);
        EXPECT_EQ(en.text, c.en);
        EXPECT_EQ(en.title, "Software Update");
        EXPECT_EQ(en.closeLabel, "OK");
        texts.setLanguage(AppLanguage::zhHans);
        const UpdateMessage zh = updateMessage(outcome, "0.1.0", texts);
        EXPECT_EQ(zh.text, c.zh);
        EXPECT_EQ(zh.title, "软件更新");
        EXPECT_EQ(zh.closeLabel, "好");
        // The address, notes and open label are filled in only when a newer version is available,
        // and only a failed check gets the warning tone.
        const bool newer = c.kind == UpdateCheckOutcome::Kind::newerAvailable;
        EXPECT_EQ(zh.url, newer ? "https://tavilo.app/get" : "");
        EXPECT_EQ(zh.notes, newer ? "New." : "");
        EXPECT_EQ(zh.openLabel, newer ? "打开下载页面" : "");
        EXPECT_EQ(zh.tone, c.kind == UpdateCheckOutcome::Kind::couldNotCheck ? UpdateMessage::Tone::warning
                                                                               : UpdateMessage::Tone::information);
    }
}

TEST(UpdateCheckOutcome, AnyAnswerOutside2xxIsAnHttpFailureEvenWithAFeed)
{
    for (long status : { 0L, 199L, 204L, 301L, 500L }) {
        // Of these statuses only 204 is in the 2xx range, and its empty body is an unreadable
        // feed; the others fail on status even though their body is a valid newer feed.
        const auto outcome = evaluateUpdateResponse(answer(status, status == 204 ? "" : feed("9.0")), "0.1.0");
        EXPECT_EQ(outcome.kind, UpdateCheckOutcome::Kind::couldNotCheck) << status;
        EXPECT_EQ(outcome.reason,
            status == 204 ? UpdateCheckOutcome::Reason::malformedFeed : UpdateCheckOutcome::Reason::httpStatus)
            << status;
    }
}

TEST(UpdateCheckOutcome, TheDialogShowsTheBeginningOfLongNotes)
{
    PreferencesStore store;
    NotificationCenter center;
    LocalizationManager texts(store, center);
    const auto notesShown = [&texts](const std::string& notes) {
        // The outcome is built directly, so only the notes decide what is shown.
        UpdateCheckOutcome outcome;
        outcome.kind = UpdateCheckOutcome::Kind::newerAvailable;
        outcome.feed.version = "0.2.0";
        outcome.feed.notes = notes;
        return updateMessage(outcome, "0.1.0", texts).notes;
    };
    std::string twelve;
    std::string thirteen;
    for (int line = 1; line <= 13; ++line) {
        (line <= 12 ? twelve : thirteen) += "line " + std::to_string(line) + "\n";
    }
    thirteen = twelve + thirteen;
    EXPECT_EQ(notesShown(twelve), twelve);
    // More than twelve lines are cut to the first twelve, and the last newline is replaced by an
    // ellipsis.
    EXPECT_EQ(notesShown(thirteen), twelve.substr(0, twelve.size() - 1) + "…");

    // Each of these characters takes three bytes in UTF-8, so 500 of them are 1500 bytes.
    std::string chinese;
    for (int i = 0; i < 501; ++i)
        chinese += "澜";
    EXPECT_EQ(notesShown(chinese.substr(0, 500 * 3)), chinese.substr(0, 500 * 3));
    // 500 characters are shown whole; the 501st is cut at a character boundary and an ellipsis is
    // added.
    EXPECT_EQ(notesShown(chinese), chinese.substr(0, 500 * 3) + "…");
}

namespace {

// Holds each request until the test answers it.
class HeldFetcher final : public HttpFetcher {
public:
    // Nothing is answered here; the request and its completion wait until answerNext.
    void fetch(HttpRequest request, Completion completion) override
    {
        requests.push_back(std::move(request));
        pending.push_back(std::move(completion));
    }
    // Answers go out in the order the requests came; ASSERT_FALSE returns from this function early
    // when nothing is pending.
    void answerNext(HttpResponse response)
    {
        ASSERT_FALSE(pending.empty());
        auto completion = std::move(pending.front());
        pending.erase(pending.begin());
        completion(std::move(response));
    }

    std::vector<HttpRequest> requests;
    std::vector<Completion> pending;
};

} // namespace

TEST(UpdateChecker, AsksTheFeedOfTheSettingsWithItsLimitsAndItsUserAgent)
{
    HeldFetcher fetcher;
    PreferencesStore store;
    UpdateChecker checker(fetcher, store, "0.1.0");
    // A null callback is accepted, and each check is answered before the next, since a check that
    // is still running refuses another.
    ASSERT_TRUE(checker.check(nullptr));
    fetcher.answerNext(answer(200, feed("0.1.0")));
    store.writeText("updateFeedURL", "http://127.0.0.1:8123/feed.json");
    ASSERT_TRUE(checker.check(nullptr));
    fetcher.answerNext(answer(200, feed("0.1.0")));
    store.writeText("updateFeedURL", "");
    ASSERT_TRUE(checker.check(nullptr));

    ASSERT_EQ(fetcher.requests.size(), 3u);
    // With no setting, and again with an empty one, the built-in feed address is used.
    EXPECT_EQ(fetcher.requests[0].url, "https://tavilo.app/releases/linux/feed.json");
    EXPECT_EQ(fetcher.requests[1].url, "http://127.0.0.1:8123/feed.json");
    EXPECT_EQ(fetcher.requests[2].url, "https://tavilo.app/releases/linux/feed.json");
    for (const HttpRequest& request : fetcher.requests) {
        EXPECT_EQ(request.userAgent, "Tavilo/0.1.0");
        // The body is limited to 64 KiB, with three redirects and a 15-second timeout.
        EXPECT_EQ(request.maxBodyBytes, 64u * 1024u);
        EXPECT_EQ(request.maxRedirects, 3);
        EXPECT_EQ(request.timeout, std::chrono::seconds(15));
    }
}

TEST(UpdateChecker, IgnoresARequestWhileOneRunsAndReportsTheOutcomeOnce)
{
    HeldFetcher fetcher;
    PreferencesStore store;
    UpdateChecker checker(fetcher, store, "0.1.0");
    std::vector<UpdateCheckOutcome> outcomes;
    auto record = [&outcomes](const UpdateCheckOutcome& outcome) { outcomes.push_back(outcome); };

    EXPECT_TRUE(checker.check(record));
    EXPECT_TRUE(checker.isChecking());
    // A second check while one is pending returns false and sends no request.
    EXPECT_FALSE(checker.check(record));
    EXPECT_EQ(fetcher.requests.size(), 1u);
    EXPECT_TRUE(outcomes.empty());

    fetcher.answerNext(answer(200, feed("0.3.0")));
    // The checker is idle again once the completion runs, and the callback has been called exactly
    // once.
    EXPECT_FALSE(checker.isChecking());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, UpdateCheckOutcome::Kind::newerAvailable);
    EXPECT_EQ(outcomes[0].feed.version, "0.3.0");

    // Once answered, the next request checks again.
    EXPECT_TRUE(checker.check(record));
    EXPECT_EQ(fetcher.requests.size(), 2u);
}

TEST(UpdateChecker, AnAnswerAfterTheCheckerIsGoneIsDropped)
{
    HeldFetcher fetcher;
    PreferencesStore store;
    bool called = false;
    {
        // The checker is destroyed while its request is still held by the fetcher.
        UpdateChecker checker(fetcher, store, "0.1.0");
        checker.check([&called](const UpdateCheckOutcome&) { called = true; });
    }
    // The completion still runs after that, and must not reach the callback of a checker that no
    // longer exists.
    fetcher.answerNext(answer(200, feed("0.3.0")));
    EXPECT_FALSE(called);
}
