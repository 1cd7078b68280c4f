// The release feed comes from the network: any bytes must give either a feed or an error,
// never a crash or an exception, and what is accepted must hold together.
#include "FuzzCheck.h"

#include "app/UpdateFeed.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tavilo;

namespace {

// Every version that parses is ordered consistently with a few others.
void checkOrder(const Version& version)
{
    TAVILO_FUZZ_CHECK(compareVersions(version, version) == 0);
    for (const char* text : { "0", "0.1.0", "0.1.0-beta.2", "0.1.0-beta.x", "1.0.0-rc.1", "1.0.0", "10.0" }) {
        const auto other = parseVersion(text);
        TAVILO_FUZZ_CHECK(other.has_value());
        TAVILO_FUZZ_CHECK(compareVersions(version, *other) == -compareVersions(*other, version));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const UpdateFeedParse parse = parseUpdateFeed(input);
    TAVILO_FUZZ_CHECK(parse.feed.has_value() == parse.error.empty());
    if (parse.feed) {
        const UpdateFeed& feed = *parse.feed;
        const auto version = parseVersion(feed.version);
        TAVILO_FUZZ_CHECK(version.has_value());
        TAVILO_FUZZ_CHECK(compareVersions(*version, feed.parsedVersion) == 0);
        checkOrder(feed.parsedVersion);
        TAVILO_FUZZ_CHECK(isWebAddress(feed.url));
        // Written out again and read back, the feed is the same.
        const nlohmann::json written = { { "version", feed.version }, { "url", feed.url }, { "notes", feed.notes } };
        const UpdateFeedParse again = parseUpdateFeed(written.dump());
        TAVILO_FUZZ_CHECK(again.feed.has_value());
        TAVILO_FUZZ_CHECK(again.feed->version == feed.version);
        TAVILO_FUZZ_CHECK(again.feed->url == feed.url);
        TAVILO_FUZZ_CHECK(again.feed->notes == feed.notes);
    }

    // The same bytes read as a bare version.
    if (const auto version = parseVersion(input))
        checkOrder(*version);
    return 0;
}
