#include "TimedTranscriptGate.h"

#include "follow/ScriptTokenizer.h"
#include "follow/TextCharacters.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace tavilo {

namespace {

constexpr double kMinimumAdvance = 0.06;
constexpr double kWindowSeconds = 6.0;

// The last scalar of a text, or 0 when it is empty.
char32_t lastScalar(std::string_view text)
{
    if (text.empty())
        return 0;
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return decodeScalar(text, start);
}

// A letter, mark or digit of a script that writes spaces between words.
bool isSpacedWordScalar(char32_t c)
{
    constexpr uint32_t kWordMask = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    return c != 0 && !isCJKScalar(c) && (U_GET_GC_MASK(static_cast<UChar32>(c)) & kWordMask) != 0;
}

// A word that brings its own leading space is appended as it is. A bare word meeting a bare
// word gets one space between them when both sides are Latin-like letters or digits, and
// never next to a CJK character, which is written without spaces.
void appendWord(std::string& text, const std::string& word)
{
    if (isSpacedWordScalar(lastScalar(text)) && isSpacedWordScalar(firstScalar(word)))
        text += ' ';
    text += word;
}

} // namespace

// A marker is "<|", then anything but '>', then "|>": it ends at the first '>' after its
// opening, and only when a '|' (not the opening's own) stands just before that '>'. Markers
// are taken leftmost first and never overlap. One pass with a remembered next '>' keeps this
// linear; a regular expression engine that backtracks recursively runs out of stack on a long
// opened marker.
std::string TimedTranscriptGate::removeMarkers(const std::string& text)
{
    size_t open = text.find("<|");
    if (open == std::string::npos)
        return text;
    std::string result;
    result.reserve(text.size());
    size_t copied = 0;
    size_t close = 0; // the first '>' at or after open + 2, once found
    bool closeFound = false;
    while (open != std::string::npos) {
        if (!closeFound || close < open + 2) {
            close = text.find('>', open + 2);
            closeFound = true;
            if (close == std::string::npos)
                break; // no marker can end anywhere further on
        }
        if (close >= open + 3 && text[close - 1] == '|') {
            result.append(text, copied, open - copied);
            copied = close + 1;
            open = text.find("<|", copied);
        } else {
            open = text.find("<|", open + 1);
        }
    }
    result.append(text, copied, std::string::npos);
    return result;
}

std::optional<std::string> TimedTranscriptGate::accept(const std::vector<Word>& words, double frontier)
{
    if (!std::isfinite(frontier) || frontier <= 0)
        return std::nullopt;
    std::vector<Word> kept;
    for (const auto& word : words) {
        if (!std::isfinite(word.start) || !std::isfinite(word.end) || word.start < 0 || word.start >= word.end
            || word.start >= frontier)
            continue;
        std::string cleaned = removeMarkers(word.text);
        if (isBlank(cleaned))
            continue;
        kept.push_back(Word { std::move(cleaned), word.start, std::min(word.end, frontier) });
    }
    if (kept.empty())
        return std::nullopt;
    double latest = kept.front().end;
    for (const auto& word : kept)
        latest = std::max(latest, word.end);
    if (!(audioFrontier + kMinimumAdvance < latest))
        return std::nullopt;
    audioFrontier = latest;
    std::string text;
    for (const auto& word : kept) {
        if (word.end > latest - kWindowSeconds)
            appendWord(text, word.text);
    }
    return text;
}

} // namespace tavilo
