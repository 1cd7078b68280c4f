/*
 * Reads the release feed and compares versions. parseUpdateFeed accepts a JSON object with text
 * fields "version" and "url" and an optional text "notes". parseVersion splits a version into its
 * numbers and pre-release identifiers, and isWebAddress limits the url to http or https addresses.
 * compareVersions orders versions by their numbers first, with an absent number counting as 0,
 * then by pre-release identifiers in the manner of Semantic Versioning. The public functions are
 * noexcept and report failure through their results.
 */
#include "UpdateFeed.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tavilo {

namespace {

// These limits bound the work done on text from the network. At most 9 digits per number means any
// value fits in uint32_t, since 999,999,999 is below 4,294,967,295.
constexpr size_t kMaxVersionLength = 64;
constexpr size_t kMaxVersionNumbers = 6;
constexpr size_t kMaxNumberDigits = 9;
constexpr size_t kMaxAddressLength = 2048;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isIdentifierCharacter(char c)
{
    // Only ASCII letters, digits and the hyphen are allowed.
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Splits text at every '.', keeping empty parts so "1..2" can be refused.
std::vector<std::string_view> splitAtDots(std::string_view text)
{
    // "1..2" gives "1", "" and "2", and an empty text gives one empty part.
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// Non-empty identifiers of letters, digits and hyphens, separated by single dots.
std::optional<std::vector<std::string>> parseIdentifiers(std::string_view text)
{
    std::vector<std::string> identifiers;
    for (const std::string_view part : splitAtDots(text)) {
        if (part.empty() || !std::all_of(part.begin(), part.end(), isIdentifierCharacter))
            return std::nullopt;
        identifiers.emplace_back(part);
    }
    return identifiers;
}

bool isNumeric(std::string_view identifier)
{
    // An empty identifier is not numeric.
    return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), isDigit);
}

int sign(int value)
{
    // Returns -1, 0 or 1.
    return (value > 0) - (value < 0);
}

// Compares two runs of digits by value, whatever their length.
int compareDigits(std::string_view a, std::string_view b)
{
    // Leading zeros are dropped, so "007" equals "7" and runs of only zeros become empty and
    // equal. A longer run is then larger, so "10" is greater than "9".
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
}

int compareIdentifiers(const std::string& a, const std::string& b)
{
    const bool aNumeric = isNumeric(a);
    const bool bNumeric = isNumeric(b);
    // Numeric identifiers rank below alphanumeric ones, so "1" comes before "alpha". Two
    // alphanumeric identifiers compare by byte order, so "Beta" comes before "alpha".
    if (aNumeric && bNumeric)
        return compareDigits(a, b);
    if (aNumeric != bNumeric)
        return aNumeric ? -1 : 1;
    return sign(a.compare(b));
}

UpdateFeedParse failure(std::string error)
{
    return UpdateFeedParse { std::nullopt, std::move(error) };
}

} // namespace

std::optional<Version> parseVersion(std::string_view text) noexcept
{
    try {
        // The length is checked first, counting the prefix and any build information.
        if (text.size() > kMaxVersionLength)
            return std::nullopt;
        // One leading "v" or "V" is allowed.
        if (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
            text.remove_prefix(1);

        // Build information is checked for its form and then left out of the version.
        if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
            if (!parseIdentifiers(text.substr(plus + 1)))
                return std::nullopt;
            text = text.substr(0, plus);
        }
        Version version;
        // The first hyphen left after removing the build part starts the pre-release; later
        // hyphens stay inside identifiers, so "1.0-rc-1" gives {"rc-1"}.
        if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
            auto preRelease = parseIdentifiers(text.substr(dash + 1));
            if (!preRelease)
                return std::nullopt;
            version.preRelease = std::move(*preRelease);
            text = text.substr(0, dash);
        }
        // An empty text gives one empty part, which is refused below, so "" and "v" are not
        // versions.
        const auto numbers = splitAtDots(text);
        if (numbers.size() > kMaxVersionNumbers)
            return std::nullopt;
        for (const std::string_view number : numbers) {
            // Leading zeros are accepted, so "01" reads as 1.
            if (number.empty() || number.size() > kMaxNumberDigits || !isNumeric(number))
                return std::nullopt;
            uint32_t value = 0;
            // At most nine digits, so this cannot overflow.
            for (const char digit : number)
                value = value * 10 + static_cast<uint32_t>(digit - '0');
            version.numbers.push_back(value);
        }
        return version;
    } catch (...) {
        return std::nullopt;
    }
}

int compareVersions(const Version& a, const Version& b) noexcept
{
    // Missing numbers count as 0, so "1.2" equals "1.2.0".
    const size_t count = std::max(a.numbers.size(), b.numbers.size());
    for (size_t i = 0; i < count; ++i) {
        const uint32_t x = i < a.numbers.size() ? a.numbers[i] : 0;
        const uint32_t y = i < b.numbers.size() ? b.numbers[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When either side has no pre-release, the side without one ranks higher: "1.0.0" is greater
    // than "1.0.0-rc.1". When neither has one, the result is 0.
    if (a.preRelease.empty() || b.preRelease.empty())
        return static_cast<int>(a.preRelease.empty()) - static_cast<int>(b.preRelease.empty());
    const size_t shared = std::min(a.preRelease.size(), b.preRelease.size());
    for (size_t i = 0; i < shared; ++i) {
        if (const int order = compareIdentifiers(a.preRelease[i], b.preRelease[i]))
            return order;
    }
    // With all shared identifiers equal, more identifiers rank higher: "alpha" comes before
    // "alpha.1".
    if (a.preRelease.size() != b.preRelease.size())
        return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
    return 0;
}

bool isWebAddress(std::string_view text) noexcept
{
    if (text.size() > kMaxAddressLength)
        return false;
    const auto startsWith = [&](std::string_view scheme) {
        return text.size() >= scheme.size()
            && std::equal(scheme.begin(), scheme.end(), text.begin(), [](char s, char t) {
                   return s == (t >= 'A' && t <= 'Z' ? static_cast<char>(t - 'A' + 'a') : t);
               });
    };
    std::string_view rest;
    if (startsWith("https://"))
        rest = text.substr(8);
    else if (startsWith("http://"))
        rest = text.substr(7);
    else
        return false;
    const size_t hostEnd = rest.find_first_of("/?#");
    if (hostEnd == 0 || rest.empty())
        return false;
    // A space, a control byte, DEL or a backslash anywhere refuses the address; bytes above 0x7f
    // pass.
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || c == '\\';
    });
}

UpdateFeedParse parseUpdateFeed(std::string_view document) noexcept
{
    try {
        // With exceptions turned off, a parse error yields a discarded value instead of throwing.
        const nlohmann::json json = nlohmann::json::parse(document.begin(), document.end(), nullptr, false);
        if (json.is_discarded())
            return failure("not a JSON document");
        if (!json.is_object())
            return failure("not a JSON object");

        const auto version = json.find("version");
        if (version == json.end() || !version->is_string())
            return failure("\"version\" is missing or not a text");
        const auto url = json.find("url");
        if (url == json.end() || !url->is_string())
            return failure("\"url\" is missing or not a text");
        // "notes" is optional, but when present it must be a text.
        const auto notes = json.find("notes");
        if (notes != json.end() && !notes->is_string())
            return failure("\"notes\" is not a text");

        UpdateFeed feed;
        feed.version = version->get<std::string>();
        const auto parsed = parseVersion(feed.version);
        if (!parsed)
            return failure("\"version\" is not a version: " + feed.version.substr(0, kMaxVersionLength));
        feed.parsedVersion = *parsed;
        feed.url = url->get<std::string>();
        if (!isWebAddress(feed.url))
            return failure("\"url\" is not an http or https address");
        // Absent notes leave feed.notes empty.
        if (notes != json.end())
            feed.notes = notes->get<std::string>();
        return UpdateFeedParse { std::move(feed), {} };
    } catch (...) {
        // Only running out of memory gets here; the parse itself reports without throwing.
        return failure("the document could not be read");
    }
}

} // namespace tavilo
