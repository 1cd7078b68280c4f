// The gateway's answer as it comes from the network: any bytes, cut into reads anywhere, must
// give the same lines as when they come in one read, and every line must be read as data, the
// end or nothing, without a crash or an exception. The same lines are also read as the
// answer's headers and error bodies are.
#include "FuzzCheck.h"

#include "studio/StudioStreamProtocol.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace tavilo;

namespace {

std::vector<std::string> lines(std::string_view body, const std::vector<size_t>& cuts)
{
    LineSplitter splitter;
    std::vector<std::string> found;
    const auto keep = [&](std::string_view line) { found.emplace_back(line); };
    size_t start = 0;
    for (const size_t cut : cuts) {
        if (cut <= start || cut >= body.size())
            continue;
        splitter.feed(body.substr(start, cut - start), keep);
        start = cut;
    }
    splitter.feed(body.substr(start), keep);
    splitter.finish(keep);
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose where the reads end; the rest is the body.
    const size_t step = data[0] % 17 + 1;
    const size_t offset = data[1] % 7;
    const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::vector<size_t> cuts;
    for (size_t at = offset + 1; at < body.size(); at += step)
        cuts.push_back(at);

    const std::vector<std::string> whole = lines(body, {});
    TAVILO_FUZZ_CHECK(lines(body, cuts) == whole);

    ErrorBodyCollector collector;
    for (const std::string& line : whole) {
        TAVILO_FUZZ_CHECK(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos);
        const StudioStreamLine parsed = parseStreamLine(line);
        if (parsed.kind != StudioStreamLine::Kind::ignored)
            TAVILO_FUZZ_CHECK(line.starts_with("data:"));
        if (parsed.kind != StudioStreamLine::Kind::content)
            TAVILO_FUZZ_CHECK(parsed.content.empty());

        if (const auto quota = parseQuotaRemaining(line)) {
            // What is accepted is one sign at most and then decimal digits only, whose value it is.
            std::string_view digits = line;
            if (digits.starts_with('+') || digits.starts_with('-'))
                digits.remove_prefix(1);
            TAVILO_FUZZ_CHECK(!digits.empty());
            for (const char c : digits)
                TAVILO_FUZZ_CHECK(c >= '0' && c <= '9');
            TAVILO_FUZZ_CHECK((*quota < 0) == (line.starts_with('-') && digits.find_first_not_of('0') != std::string_view::npos));
        }
        if (const auto instant = parseInternetDateTime(line))
            TAVILO_FUZZ_CHECK(std::isfinite(*instant));
        if (!collector.full())
            collector.addLine(line);
    }
    for (const long status : { 429L, 503L, 400L, 500L }) {
        const StudioError error = errorForStatus(status, collector.text(), [](double) { return std::string("08:00"); });
        TAVILO_FUZZ_CHECK(!error.resetHint || error.kind == StudioError::Kind::quotaExceeded);
    }
    return 0;
}
