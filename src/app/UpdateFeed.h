#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavilo {

// A release version: dotted numbers ("0.2.0", "1.10"), an optional leading "v", an optional
// pre-release after "-" ("0.2.0-beta.2") and optional build information after "+", which is
// ignored. Missing numbers count as zero, so "1.2" and "1.2.0" are the same version.
struct Version {
    std::vector<uint32_t> numbers;
    // The pre-release's dot-separated identifiers; empty for a release.
    std::vector<std::string> preRelease;
};

// The version a text stands for, or nothing when it is not one. At most 64 characters,
// 1 to 6 numbers of at most 9 digits each.
std::optional<Version> parseVersion(std::string_view text) noexcept;

// Negative when a is older than b, zero when they are the same version, positive when a is
// newer. The numbers decide first; then a pre-release is older than its release, and two
// pre-releases compare identifier by identifier: numeric ones by value and older than
// alphanumeric ones, alphanumeric ones in ASCII order, and a shorter list that matches the
// start of a longer one is older ("beta" < "beta.2" < "beta.11" < "rc.1").
int compareVersions(const Version& a, const Version& b) noexcept;

// The release feed: one JSON object,
//   {"version": "0.2.0", "url": "https://…", "notes": "…"}
// "version" (a version as above) and "url" (an http or https address of the page where the
// new version is) are required texts; "notes" is an optional text; other keys are ignored,
// so the feed can grow without breaking older Tavilos.
struct UpdateFeed {
    std::string version;
    Version parsedVersion;
    std::string url;
    std::string notes;
};

struct UpdateFeedParse {
    std::optional<UpdateFeed> feed;
    // What is wrong with the document when there is no feed, in a developer's words.
    std::string error;
};

// Reads a feed from any bytes; never throws.
UpdateFeedParse parseUpdateFeed(std::string_view document) noexcept;

// Whether text is an absolute http or https address with a host and no spaces or control
// characters, at most 2048 bytes long.
bool isWebAddress(std::string_view text) noexcept;

} // namespace tavilo
