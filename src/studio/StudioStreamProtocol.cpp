/*
 * Decodes the gateway's server-sent event stream and the values that come alongside it.
 * LineSplitter cuts received bytes into lines across reads, accepting LF, CR or CRLF, and drops
 * any line over a byte cap. parseStreamLine turns each "data:" line into a content piece, the end
 * marker, or nothing, using chunkContent to take the first choice's delta text.
 * parseQuotaRemaining and parseInternetDateTime read the quota header and the reset instant.
 * errorForStatus maps an HTTP status, together with the body collected for it, to a StudioError,
 * and ErrorBodyCollector bounds that body by character count.
 */
#include "studio/StudioStreamProtocol.h"

#include "base/GraphemeText.h"
#include "base/JsonDepth.h"
#include "base/Trimmed.h"

#include <nlohmann/json.hpp>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <memory>

namespace tavilo {

namespace {

using nlohmann::json;

// A chunk is a few words; a line longer than this is not one of ours and is dropped rather
// than held in memory while the server keeps sending.
constexpr size_t kMaxLineBytes = 1024 * 1024;
// Chunks nest four levels; anything far deeper is refused before parsing.
constexpr size_t kMaxChunkDepth = 16;

// Every choice is type-checked before the first one is read, so a mistyped delta or content in any
// choice rejects the whole line. For example, {"choices":[{"delta":{"content":"Hi"}}]} gives "Hi",
// while {"choices":[{"delta":{}}]} gives nothing.
std::optional<std::string> chunkContent(std::string_view payload)
{
    if (jsonNestsDeeperThan(payload, kMaxChunkDepth))
        return std::nullopt;
    const json chunk = json::parse(payload, nullptr, false);
    // A chunk is an object whose known keys have their types; a null stands for an absent
    // key. Any mismatch makes the line undecodable, and so ignored.
    if (chunk.is_discarded() || !chunk.is_object())
        return std::nullopt;
    const auto choices = chunk.find("choices");
    if (choices == chunk.end() || choices->is_null())
        return std::nullopt;
    if (!choices->is_array())
        return std::nullopt;
    for (const json& choice : *choices) {
        if (!choice.is_object())
            return std::nullopt;
        const auto delta = choice.find("delta");
        if (delta == choice.end() || delta->is_null())
            continue;
        if (!delta->is_object())
            return std::nullopt;
        const auto content = delta->find("content");
        if (content != delta->end() && !content->is_null() && !content->is_string())
            return std::nullopt;
    }
    // Tested after the loop, which checks nothing when the array is empty; an empty choices array
    // yields no piece.
    if (choices->empty())
        return std::nullopt;
    const json& first = choices->front();
    const auto delta = first.find("delta");
    if (delta == first.end() || delta->is_null())
        return std::nullopt;
    const auto content = delta->find("content");
    if (content == delta->end() || content->is_null())
        return std::nullopt;
    return content->get<std::string>();
}

// Reads exactly count ASCII digits starting at at. It returns false when the text is too short or
// holds a non-digit, and value may be partly written when that happens.
bool digits(std::string_view text, size_t at, size_t count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Counts years from March, so that February and its leap day fall at the end of the counted
    // year.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Trace for 1970-01-01: year becomes 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra
    // 135080. Then 4*146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int year, int month)
{
    // The caller has already checked that month is between 1 and 12, which the index needs.
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::string formatted(icu::DateFormat* format, double unixSeconds)
{
    if (!format)
        return {};
    icu::UnicodeString text;
    // ICU takes its instant in milliseconds, hence the scaling. A null format gives an empty
    // string above.
    format->format(unixSeconds * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

} // namespace

void LineSplitter::feed(std::string_view bytes, const LineHandler& onLine)
{
    size_t start = 0;
    for (size_t i = 0; i < bytes.size() && !m_stopped; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        // A CR that ended the previous read leaves m_afterCR set, so an LF at the start of the
        // next read completes that CRLF instead of producing an empty line. Two CRs in a row still
        // give an empty line.
        const bool secondHalfOfCRLF = c == '\n' && i == start && m_afterCR && m_pending.empty();
        m_afterCR = c == '\r';
        if (secondHalfOfCRLF) {
            start = i + 1;
            continue;
        }
        const std::string_view tail = bytes.substr(start, i - start);
        start = i + 1;
        // An overlong line is discarded when its terminator arrives and is not delivered; the next
        // line starts with an empty buffer.
        if (m_pending.size() > kMaxLineBytes) {
            m_pending.clear();
            continue;
        }
        if (m_pending.empty()) {
            // When the whole line arrived in this read, it is passed straight from the input
            // without copying.
            onLine(tail);
        } else {
            m_pending.append(tail);
            const std::string line = std::move(m_pending);
            // Cleared explicitly because a moved-from string's contents are unspecified.
            m_pending.clear();
            onLine(line);
        }
    }
    if (m_stopped || start >= bytes.size())
        return;
    // The leftover bytes do not end in a line break, so an LF that opens the next read is a real
    // line end.
    m_afterCR = false;
    // An overlong line keeps growing past the limit only by the size of one read.
    if (m_pending.size() <= kMaxLineBytes)
        m_pending.append(bytes.substr(start));
}

void LineSplitter::finish(const LineHandler& onLine)
{
    // At the end of the stream, a last line without a terminator is still delivered, unless the
    // splitter was stopped or the line was overlong.
    if (m_stopped || m_pending.empty() || m_pending.size() > kMaxLineBytes)
        return;
    const std::string line = std::move(m_pending);
    m_pending.clear();
    onLine(line);
}

StudioStreamLine parseStreamLine(std::string_view line)
{
    constexpr std::string_view prefix = "data:";
    // Only lines that begin exactly with "data:" count. Other event-stream fields, comment lines
    // and blank lines all give nothing.
    if (line.substr(0, prefix.size()) != prefix)
        return {};
    // Only spaces and tabs around the payload are trimmed, so "data: [DONE] " still marks the end.
    const std::string_view payload = trimmed(line.substr(prefix.size()), " \t");
    if (payload == "[DONE]")
        return { StudioStreamLine::Kind::done, {} };
    if (payload.empty())
        return {};
    if (auto content = chunkContent(payload))
        return { StudioStreamLine::Kind::content, std::move(*content) };
    return {};
}

std::optional<int64_t> parseQuotaRemaining(std::string_view value)
{
    // One sign, then digits only: from_chars reads a minus but not a plus.
    if (!value.empty() && value.front() == '+') {
        value.remove_prefix(1);
        if (value.empty() || value.front() < '0' || value.front() > '9')
            return std::nullopt;
    }
    int64_t parsed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return parsed;
}

std::optional<double> parseInternetDateTime(std::string_view text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Expects the form YYYY-MM-DDTHH:MM:SS followed by an optional fraction and a zone, with 20
    // characters as the shortest possible length.
    if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, month) || text[7] != '-'
        || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') || !digits(text, 11, 2, hour)
        || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
        return std::nullopt;
    // The day is checked against the month's real length, so February 29 is accepted only in leap
    // years, and a leap second of 60 is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    size_t at = 19;
    double fraction = 0;
    // Index 19 always exists here, because the length check above required at least 20 characters.
    if (text[at] == '.') {
        ++at;
        double scale = 0.1;
        const size_t firstDigit = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A dot with no digits after it is refused.
        if (at == firstDigit)
            return std::nullopt;
    }
    // A zone must follow the time.
    if (at >= text.size())
        return std::nullopt;
    int offsetSeconds = 0;
    if (text[at] == 'Z' || text[at] == 'z') {
        ++at;
    } else if (text[at] == '+' || text[at] == '-') {
        int offsetHours = 0, offsetMinutes = 0;
        // The at+3 check keeps the colon test in bounds; digits checks the bounds of the other
        // reads itself.
        if (!digits(text, at + 1, 2, offsetHours) || at + 3 >= text.size() || text[at + 3] != ':'
            || !digits(text, at + 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // The offset is subtracted below to reach UTC. For example, "+02:00" gives 7200, so a
        // local 10:00 becomes 08:00 UTC.
        offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60 * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    const int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return static_cast<double>(seconds) + fraction;
}

bool ErrorBodyCollector::addLine(std::string_view line)
{
    // Once the body is full, nothing more is appended.
    if (full())
        return false;
    // The whole line is appended even when it crosses the limit; the return value then reports
    // that the body is full.
    m_text.append(line);
    m_characters += graphemeCount(line);
    return !full();
}

bool ErrorBodyCollector::wouldFillWith(std::string_view line) const
{
    // Reports whether this line would reach the limit, using the same grapheme count as addLine,
    // so the caller can decide before adding it.
    return full() || m_characters + graphemeCount(line) >= kErrorBodyCharacterLimit;
}

std::string localShortTime(double unixSeconds)
{
    // Uses ICU's default locale and time zone.
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
    return formatted(format.get(), unixSeconds);
}

std::string shortTimeIn(double unixSeconds, const std::string& locale, const std::string& timeZone)
{
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale(locale.c_str())));
    if (!format)
        return {};
    // The format takes ownership of the zone it is given.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    return formatted(format.get(), unixSeconds);
}

StudioError errorForStatus(long status, std::string_view collectedBody, const ShortTimeFormatter& formatTime)
{
    switch (status) {
    // Only 429, 503 and 400 have their own kinds; every other status becomes upstreamFailed.
    case 429: {
        // A body that does not decode still means the quota is used up, without a hint.
        StudioError error = StudioError::of(StudioError::Kind::quotaExceeded);
        if (jsonNestsDeeperThan(collectedBody, kMaxChunkDepth))
            return error;
        const json body = json::parse(collectedBody, nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return error;
        const auto resetAt = body.find("resetAt");
        if (resetAt == body.end() || !resetAt->is_string())
            return error;
        // The hint is set only when resetAt parses and a formatter is present; an empty formatter
        // leaves it unset.
        if (const auto instant = parseInternetDateTime(resetAt->get<std::string>()); instant && formatTime)
            error.resetHint = formatTime(*instant);
        return error;
    }
    case 503:
        return StudioError::of(StudioError::Kind::maintenance);
    case 400:
        return StudioError::of(StudioError::Kind::badRequest);
    default:
        return StudioError::of(StudioError::Kind::upstreamFailed);
    }
}

} // namespace tavilo
