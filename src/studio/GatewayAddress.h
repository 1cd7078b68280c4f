#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

// The gateway's base address as the client uses it: an absolute http or https URL with a host,
// in the URL library's normal form; nothing for any other text.
std::optional<std::string> parseGatewayURL(std::string_view text);

// Whether the client may talk to `url`: https anywhere, plain http only to this machine
// (localhost, 127.0.0.0/8, ::1), so a gateway of one's own works without TLS and nothing
// else leaves the machine unencrypted.
bool gatewayAddressAllowed(std::string_view url);

// Whether a host as written in a URL ("localhost", "127.0.0.1", "[::1]") is this machine.
bool isLoopbackHost(std::string_view host);

// `base` with `path` appended to its path ("https://a.example/api" + "v1/health" gives
// "https://a.example/api/v1/health").
std::string appendingPath(const std::string& base, std::string_view path);

} // namespace tavilo
