// Whoever can reach the instance socket may send any line: it must be read as a request or
// answered with a one-line error, and an accepted request survives being written again.
#include "FuzzCheck.h"

#include "app/InstanceRequest.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tavilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const ParsedInstanceRequest parsed = parseInstanceRequest(line);
    if (!parsed.request) {
        TAVILO_FUZZ_CHECK(parsed.errorReply.status == InstanceReply::Status::error);
        const std::string reply = formatInstanceReply(parsed.errorReply);
        TAVILO_FUZZ_CHECK(reply.find('\n') == std::string::npos);
        TAVILO_FUZZ_CHECK(parseInstanceReply(reply) == parsed.errorReply);
        return 0;
    }
    const std::string written = formatInstanceRequest(*parsed.request);
    TAVILO_FUZZ_CHECK(written.find('\n') == std::string::npos);
    const ParsedInstanceRequest again = parseInstanceRequest(written);
    TAVILO_FUZZ_CHECK(again.request.has_value());
    TAVILO_FUZZ_CHECK(*again.request == *parsed.request);
    // The same bytes as a reply line.
    if (const auto reply = parseInstanceReply(line))
        TAVILO_FUZZ_CHECK(formatInstanceReply(*reply).find('\n') == std::string::npos);
    return 0;
}
