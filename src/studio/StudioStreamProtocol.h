#pragma once

#include "studio/StudioError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

// Cuts a byte stream into lines as the bytes arrive. LF, CR LF and a lone CR each end a line,
// also when a CR LF pair is split between two reads; the line ends are not part of the lines.
// A last line without its end comes out of finish().
class LineSplitter {
public:
    using LineHandler = std::function<void(std::string_view line)>;

    // Calls onLine for every line completed by `bytes`. Stops early, and ignores the rest of
    // `bytes`, when onLine asks (see stop()).
    void feed(std::string_view bytes, const LineHandler& onLine);
    // Hands out the unterminated last line, if there is one.
    void finish(const LineHandler& onLine);
    // Called from a line handler: the bytes after that line are not split.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

private:
    std::string m_pending;
    bool m_afterCR = false;
    bool m_stopped = false;
};

// What one line of the event stream means for the script.
struct StudioStreamLine {
    enum class Kind {
        ignored, // not a data line, an empty payload, a payload that is not a chunk with text
        done, // "[DONE]", also padded with spaces or tabs: the script is complete
        content, // the next piece of the script (possibly empty)
    };
    Kind kind = Kind::ignored;
    std::string content;
};

// Reads one line of a 200 answer's body: a line beginning with "data:" carries a payload,
// trimmed of spaces and tabs, that is "[DONE]" or a JSON chunk
// {"choices":[{"delta":{"content":"…"}}]}; every other line, and every payload that does not
// decode, is ignored.
StudioStreamLine parseStreamLine(std::string_view line);

// "X-Quota-Remaining": a decimal integer, optionally signed, or nothing.
std::optional<int64_t> parseQuotaRemaining(std::string_view headerValue);

// An ISO 8601 internet date-time ("2026-12-14T00:00:00.000Z", "2026-12-14T08:00:00+08:00"),
// with or without fractional seconds, as Unix seconds; nothing for anything else.
std::optional<double> parseInternetDateTime(std::string_view text);

// The body of an error answer as it is kept: lines joined without separators, at most
// until the collected text holds kErrorBodyCharacterLimit characters.
class ErrorBodyCollector {
public:
    static constexpr size_t kErrorBodyCharacterLimit = 2001;

    // Returns false once enough is collected; the rest of the body need not be read.
    bool addLine(std::string_view line);
    bool full() const { return m_characters >= kErrorBodyCharacterLimit; }
    // Whether adding `line` would collect enough.
    bool wouldFillWith(std::string_view line) const;
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    size_t m_characters = 0;
};

// Formats an instant (Unix seconds) as a short local time of day, such as "08:00".
using ShortTimeFormatter = std::function<std::string(double unixSeconds)>;
// The user's locale and time zone, in the locale's short time style.
std::string localShortTime(double unixSeconds);
// The same in a given ICU locale ("en_GB", "zh_CN") and time-zone id ("UTC", "Asia/Shanghai").
std::string shortTimeIn(double unixSeconds, const std::string& locale, const std::string& timeZone);

// The error an answer other than 200 ends the stream with, from its status and collected body.
StudioError errorForStatus(long status, std::string_view collectedBody, const ShortTimeFormatter& formatTime);

} // namespace tavilo
