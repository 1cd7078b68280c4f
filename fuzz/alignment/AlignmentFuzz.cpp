// A recogniser's transcripts aligned against a script. The input is the script, then the
// transcript updates, each after a 0x00 byte; an update that starts with 0x01 begins a new
// recogniser run. Each update loses its recogniser markers as the local recogniser's words
// do, is cut into tokens, and goes to the indexed engine and to the plain reference rules,
// which must decide exactly alike. After every update the cursor stays within the script,
// a move is backed by the evidence its rule names, and a rewrite of the last words never
// takes the cursor back.
#include "FuzzCheck.h"

#include "follow/AlignmentEngine.h"
#include "follow/PhoneticKey.h"
#include "follow/ScriptTokenizer.h"
#include "follow/TimedTranscriptGate.h"
#include "follow/testing/ReferenceAlignmentEngine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

using namespace tavilo;
using Decision = AlignmentDecision;

namespace {

// The reference makes every update scan the whole script; past this many updates an input
// only repeats what shorter ones reach, at a cost that grows with the script.
constexpr size_t kMaxUpdates = 100;

// The pattern markers were first defined by. Its matcher recurses once per character, so it
// only checks short texts.
constexpr size_t kMaxPatternCheck = 256;

void checkMarkerRemoval(const std::string& text, const std::string& cleaned)
{
    TAVILO_FUZZ_CHECK(cleaned.size() <= text.size());
    if (text.size() <= kMaxPatternCheck) {
        static const std::regex marker(R"(<\|[^>]*\|>)");
        TAVILO_FUZZ_CHECK(cleaned == std::regex_replace(text, marker, ""));
    }
}

void checkSameState(const AlignmentEngine& indexed, const ReferenceAlignmentEngine& reference)
{
    TAVILO_FUZZ_CHECK(indexed.cursor() == reference.cursor());
    TAVILO_FUZZ_CHECK(indexed.decision() == reference.decision());
    TAVILO_FUZZ_CHECK(indexed.matchedLength() == reference.matchedLength());
    TAVILO_FUZZ_CHECK(indexed.pendingAnchor() == reference.pendingAnchor());
    TAVILO_FUZZ_CHECK(indexed.pendingCount() == reference.pendingCount());
    TAVILO_FUZZ_CHECK(indexed.misses() == reference.misses());
}

// The last `length` script keys before `end` are the keys of the last `length` tokens heard.
bool endsAlike(const AlignmentEngine& engine, int64_t end, const std::vector<std::string>& recognition, int64_t length)
{
    const auto& keys = engine.scriptKeys();
    if (length > end || length > static_cast<int64_t>(recognition.size()))
        return false;
    for (int64_t i = 1; i <= length; ++i) {
        if (keys[static_cast<size_t>(end - i)] != phoneticKey(recognition[recognition.size() - static_cast<size_t>(i)]))
            return false;
    }
    return true;
}

// A hypothesis no longer than the one before that differs from it in its last two tokens at most.
bool rewritesTheLastWords(const std::vector<std::string>& previous, const std::vector<std::string>& recognition)
{
    const size_t n = recognition.size();
    if (previous.size() < n)
        return false;
    size_t prefix = 0;
    while (prefix < n && previous[prefix] == recognition[prefix])
        ++prefix;
    return prefix + 2 >= std::max<size_t>(n, 3);
}

void checkDecision(const AlignmentEngine& engine, int64_t before, const std::vector<std::string>& recognition,
    bool rewrite)
{
    const int64_t cursor = engine.cursor();
    const int64_t length = engine.matchedLength();
    const auto w = std::min<int64_t>(static_cast<int64_t>(recognition.size()), engine.config().lookback);
    switch (engine.decision()) {
    case Decision::empty:
    case Decision::unchanged:
    case Decision::revision:
    case Decision::ambiguous:
    case Decision::noMatch:
    case Decision::confirming:
        TAVILO_FUZZ_CHECK(cursor == before);
        TAVILO_FUZZ_CHECK(length == 0);
        break;
    case Decision::uniqueSuffix:
        TAVILO_FUZZ_CHECK(length >= 4 && length <= 8);
        TAVILO_FUZZ_CHECK(endsAlike(engine, cursor, recognition, length));
        break;
    case Decision::continuation:
        TAVILO_FUZZ_CHECK(length == 2);
        TAVILO_FUZZ_CHECK(cursor > before && cursor <= before + 3);
        TAVILO_FUZZ_CHECK(endsAlike(engine, cursor, recognition, 2));
        break;
    case Decision::nearby:
        // The nearby window starts one token before the cursor, so it never goes back.
        TAVILO_FUZZ_CHECK(cursor >= before && cursor <= before + 20);
        TAVILO_FUZZ_CHECK(length >= std::min<int64_t>(engine.config().minScore, 3) && length <= w);
        break;
    case Decision::relocated:
        TAVILO_FUZZ_CHECK(length >= 5 && length <= w);
        break;
    }
    if (rewrite)
        TAVILO_FUZZ_CHECK(cursor >= before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t scriptEnd = std::min(input.find('\0'), input.size());
    const std::vector<std::string> script = tokenKeys(input.substr(0, scriptEnd));
    const AlignmentConfig config { 12, 4, 3 };
    AlignmentEngine indexed(script, config);
    ReferenceAlignmentEngine reference(script, config);
    TAVILO_FUZZ_CHECK(indexed.scriptKeys() == reference.scriptKeys());
    const auto scriptCount = static_cast<int64_t>(script.size());

    std::vector<std::string> previous; // the hypothesis the engine last compared against
    size_t updates = 0;
    for (size_t at = scriptEnd; at < input.size() && updates < kMaxUpdates; ++updates) {
        const size_t start = at + 1;
        const size_t end = std::min(input.find('\0', start), input.size());
        std::string_view update = input.substr(start, end - start);
        at = end;
        if (!update.empty() && update.front() == '\x01') {
            update.remove_prefix(1);
            indexed.resetSession();
            reference.resetSession();
            previous.clear();
        }

        const std::string text(update);
        const std::string cleaned = TimedTranscriptGate::removeMarkers(text);
        checkMarkerRemoval(text, cleaned);
        const std::vector<std::string> recognition = tokenKeys(cleaned);

        const int64_t before = indexed.cursor();
        const int64_t moved = indexed.update(recognition);
        TAVILO_FUZZ_CHECK(reference.update(recognition) == moved);
        TAVILO_FUZZ_CHECK(moved == indexed.cursor());
        TAVILO_FUZZ_CHECK(moved >= 0 && moved <= scriptCount);
        checkSameState(indexed, reference);
        const bool compared = !script.empty() && !recognition.empty();
        checkDecision(indexed, before, recognition, compared && rewritesTheLastWords(previous, recognition));
        if (compared)
            previous = recognition;

        // The same hypothesis again changes nothing.
        if (compared) {
            TAVILO_FUZZ_CHECK(indexed.update(recognition) == moved);
            TAVILO_FUZZ_CHECK(reference.update(recognition) == moved);
            TAVILO_FUZZ_CHECK(indexed.decision() == Decision::unchanged);
            checkSameState(indexed, reference);
        }
    }
    return 0;
}
