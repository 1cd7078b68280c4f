/*
 * Checks and builds gateway URLs with libcurl's URL API. parsed() turns text into a CURLU handle,
 * part() copies one component out, and the public functions judge the scheme and host from those
 * parts. Scheme comparisons go through lowered(), and isLoopbackHost() decides which plain-http
 * hosts pass.
 */
#include "studio/GatewayAddress.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <memory>

namespace tavilo {

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

UrlHandle parsed(std::string_view text)
{
    // A text with an embedded NUL is refused, since c_str() would cut it short.
    // CURLU_NON_SUPPORT_SCHEME lets any scheme parse, so the callers decide which schemes they
    // allow.
    UrlHandle url(curl_url(), curl_url_cleanup);
    // No default scheme and no guessing: "example.com" is not an address here.
    if (!url || text.find('\0') != std::string_view::npos
        || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return UrlHandle(nullptr, curl_url_cleanup);
    return url;
}

std::optional<std::string> part(CURLU* url, CURLUPart which)
{
    // The string is allocated by curl, then copied and released with curl_free. Any failure or
    // missing part gives nothing.
    char* value = nullptr;
    if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value)
        return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    // Only ASCII letters change; other bytes, UTF-8 included, pass through as they are.
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return result;
}

} // namespace

std::optional<std::string> parseGatewayURL(std::string_view text)
{
    const UrlHandle url = parsed(text);
    if (!url)
        return std::nullopt;
    const auto scheme = part(url.get(), CURLUPART_SCHEME);
    const auto host = part(url.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty())
        return std::nullopt;
    const std::string lowerScheme = lowered(*scheme);
    if (lowerScheme != "http" && lowerScheme != "https")
        return std::nullopt;
    // The result is curl's rebuilt URL, not the input text.
    return part(url.get(), CURLUPART_URL);
}

bool isLoopbackHost(std::string_view host)
{
    const std::string name = lowered(host);
    if (name == "localhost")
        return true;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        in6_addr address {};
        if (inet_pton(AF_INET6, name.substr(1, name.size() - 2).c_str(), &address) != 1)
            return false;
        if (IN6_IS_ADDR_LOOPBACK(&address))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127;
    }
    in_addr address {};
    if (inet_pton(AF_INET, name.c_str(), &address) != 1)
        return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

bool gatewayAddressAllowed(std::string_view text)
{
    const UrlHandle url = parsed(text);
    if (!url)
        return false;
    const auto scheme = part(url.get(), CURLUPART_SCHEME);
    const auto host = part(url.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty())
        return false;
    const std::string lowerScheme = lowered(*scheme);
    if (lowerScheme == "https")
        return true;
    // Any other scheme is refused, and so is http to a host that is not loopback.
    return lowerScheme == "http" && isLoopbackHost(*host);
}

std::string appendingPath(const std::string& base, std::string_view path)
{
    const UrlHandle url = parsed(base);
    if (!url)
        return base;
    std::string joined = part(url.get(), CURLUPART_PATH).value_or("/");
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    joined.append(path);
    if (curl_url_set(url.get(), CURLUPART_PATH, joined.c_str(), 0) != CURLUE_OK)
        return base;
    return part(url.get(), CURLUPART_URL).value_or(base);
}

} // namespace tavilo
