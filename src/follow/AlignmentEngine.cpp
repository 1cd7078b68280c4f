/*
 * Aligns speech recognition hypotheses to a fixed script of tokens by moving a cursor that sits
 * just after the last script token matched. The constructor interns a phonetic key id for each
 * token and builds the lookups that updates use: each key's positions, keys grouped by length for
 * fuzzy neighbours, and a sorted hash index of every run of four keys. Each update turns the end
 * of a hypothesis into a tail of key ids and tries its matchers from the most certain to the
 * least. Misses, a pending anchor and the previous hypothesis carry state from one update to the
 * next.
 */
#include "AlignmentEngine.h"

#include "follow/FuzzyMatch.h"
#include "follow/PhoneticKey.h"
#include "follow/TextCharacters.h"

#include <algorithm>
#include <cstdlib>

namespace tavilo {

namespace {

// Levenshtein distance of two symbol strings is at most `limit`; gives up as soon as a
// whole row exceeds it.
bool withinEditDistance(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int64_t limit)
{
    // A single DP row is kept. For example, "abcd" against "abxd" ends at distance 1, so a limit
    // of 1 passes. Any row whose minimum exceeds the limit can only grow, so the search stops
    // there.
    const auto la = static_cast<int64_t>(a.size());
    const auto lb = static_cast<int64_t>(b.size());
    if (std::llabs(la - lb) > limit)
        return false;
    constexpr int64_t kStackRow = 64;
    int64_t stackRow[kStackRow + 1];
    std::vector<int64_t> heapRow;
    int64_t* row = stackRow;
    if (lb > kStackRow) {
        heapRow.resize(static_cast<size_t>(lb + 1));
        row = heapRow.data();
    }
    for (int64_t j = 0; j <= lb; ++j)
        row[j] = j;
    for (int64_t i = 1; i <= la; ++i) {
        int64_t diagonal = row[0];
        row[0] = i;
        int64_t rowMinimum = row[0];
        for (int64_t j = 1; j <= lb; ++j) {
            const int64_t above = row[j];
            const int64_t substitution = diagonal + (a[static_cast<size_t>(i - 1)] == b[static_cast<size_t>(j - 1)] ? 0 : 1);
            row[j] = std::min({ above + 1, row[j - 1] + 1, substitution });
            diagonal = above;
            rowMinimum = std::min(rowMinimum, row[j]);
        }
        if (rowMinimum > limit)
            return false;
    }
    return row[lb] <= limit;
}

} // namespace

// Each of the four ids is folded into the hash in turn, so the same keys in a different order
// usually give a different hash.
uint64_t AlignmentEngine::gramHash(KeyId a, KeyId b, KeyId c, KeyId d)
{
    // Collisions are harmless: every indexed end is verified key by key.
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (KeyId id : { a, b, c, d }) {
        h ^= static_cast<uint32_t>(id) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    return h ^ (h >> 31);
}

AlignmentEngine::AlignmentEngine(std::vector<std::string> script, AlignmentConfig config)
    : m_script(std::move(script))
    , m_config(config)
{
    const size_t count = m_script.size();
    m_scriptKeys.reserve(count);
    m_scriptKeyIds.reserve(count);
    m_scriptTextIds.reserve(count);
    for (const auto& token : m_script) {
        m_scriptKeys.push_back(phoneticKey(token));
        const KeyId key = internKey(m_scriptKeys.back());
        m_scriptKeyIds.push_back(key);
        // Each distinct token text gets a text id on first sight, and m_keyOfText records the key
        // of that text.
        auto [it, inserted] = m_textIds.try_emplace(token, static_cast<int32_t>(m_keyOfText.size()));
        if (inserted)
            m_keyOfText.push_back(key);
        m_scriptTextIds.push_back(it->second);
    }
    // Script keys are interned first, so an id below this bound is a key the script contains. Keys
    // first met in recognition get higher ids and have no positions.
    m_scriptVocabularySize = static_cast<KeyId>(m_keys.size());

    m_positionsOfKey.resize(m_keys.size());
    for (size_t i = 0; i < count; ++i)
        m_positionsOfKey[static_cast<size_t>(m_scriptKeyIds[i])].push_back(static_cast<int32_t>(i));

    for (KeyId id = 0; id < m_scriptVocabularySize; ++id) {
        const size_t length = m_keys[static_cast<size_t>(id)].symbols.size();
        // Only keys of 4 to kLongestFuzzyKey symbols take part in fuzzy matching, as candidates
        // and as targets.
        if (length < 4 || length > static_cast<size_t>(kLongestFuzzyKey))
            continue;
        if (m_vocabularyByLength.size() <= length)
            m_vocabularyByLength.resize(length + 1);
        m_vocabularyByLength[length].push_back(id);
    }

    // Each entry pairs a hash with e, one past the fourth key, so a script of 6 tokens gives ends
    // 4, 5 and 6. Sorting lets lower_bound find every end of one hash.
    if (count >= 4) {
        m_gramEnds.reserve(count - 3);
        for (size_t e = 4; e <= count; ++e) {
            m_gramEnds.emplace_back(gramHash(m_scriptKeyIds[e - 4], m_scriptKeyIds[e - 3], m_scriptKeyIds[e - 2],
                                        m_scriptKeyIds[e - 1]),
                static_cast<int32_t>(e));
        }
        std::sort(m_gramEnds.begin(), m_gramEnds.end());
    }
}

AlignmentEngine::KeyId AlignmentEngine::internKey(const std::string& key)
{
    auto [it, inserted] = m_keyIds.try_emplace(key, static_cast<KeyId>(m_keys.size()));
    if (!inserted)
        return it->second;
    KeyInfo info;
    GraphemeIterator characters(key);
    for (auto c = characters.next(); !c.empty(); c = characters.next()) {
        if (c.size() == 1) {
            // A single-byte grapheme is its own byte value, 0 to 255. A longer grapheme gets an id
            // from 256 upward in order of first appearance, so the two ranges never overlap.
            info.symbols.push_back(static_cast<unsigned char>(c[0]));
        } else {
            auto [symbol, added] = m_symbolIds.try_emplace(std::string(c), static_cast<uint32_t>(256 + m_symbolIds.size()));
            info.symbols.push_back(symbol->second);
        }
    }
    m_keys.push_back(std::move(info));
    // The new id is the size of m_keys before the push, so it indexes the KeyInfo just added.
    return it->second;
}

AlignmentEngine::KeyId AlignmentEngine::keyIdOfRecognized(const std::string& text)
{
    if (auto known = m_textIds.find(text); known != m_textIds.end())
        return m_keyOfText[static_cast<size_t>(known->second)];
    // Texts absent from the script are cached too, so a repeated unknown word is keyed only once.
    if (auto seen = m_keyOfUnknownText.find(text); seen != m_keyOfUnknownText.end())
        return seen->second;
    const KeyId key = internKey(phoneticKey(text));
    m_keyOfUnknownText.emplace(text, key);
    return key;
}

const std::vector<AlignmentEngine::KeyId>& AlignmentEngine::neighbours(KeyId key)
{
    auto& info = m_keys[static_cast<size_t>(key)];
    // Worked out once per key and cached, including an empty result for keys outside the fuzzy
    // length range.
    if (info.neighboursReady)
        return info.neighbours;
    info.neighboursReady = true;
    const auto length = static_cast<int64_t>(info.symbols.size());
    if (length < 4 || length > kLongestFuzzyKey)
        return info.neighbours;
    for (int64_t other = 4; other < static_cast<int64_t>(m_vocabularyByLength.size()); ++other) {
        const int64_t tolerance = fuzzyTolerance(std::max(length, other));
        // Lengths further apart than the tolerance cannot be within it, so whole length groups are
        // skipped before any DP runs.
        if (std::llabs(length - other) > tolerance)
            continue;
        for (KeyId candidate : m_vocabularyByLength[static_cast<size_t>(other)]) {
            if (candidate != key
                && withinEditDistance(info.symbols, m_keys[static_cast<size_t>(candidate)].symbols, tolerance))
                info.neighbours.push_back(candidate);
        }
    }
    // Sorted so fuzzyNeighbour can use binary search on long lists.
    std::sort(info.neighbours.begin(), info.neighbours.end());
    return info.neighbours;
}

bool AlignmentEngine::fuzzyNeighbour(size_t tailIndex, KeyId scriptKey) const
{
    const auto* list = m_tailNeighbours[tailIndex];
    // Short lists are scanned in order, since that costs no more than a binary search.
    if (list->size() <= 8)
        return std::find(list->begin(), list->end(), scriptKey) != list->end();
    return std::binary_search(list->begin(), list->end(), scriptKey);
}

void AlignmentEngine::resetSession()
{
    m_previousRecognition.clear();
    m_lastTail.clear();
    // A count of -1 matches no real hypothesis, so the next update is never taken as unchanged.
    // The cursor is kept.
    m_lastRecognitionCount = -1;
    clearPending();
    m_misses = 0;
}

void AlignmentEngine::clearPending()
{
    m_pendingAnchor.reset();
    m_pendingCount = 0;
}

int64_t AlignmentEngine::score(int64_t end) const
{
    const auto w = static_cast<int64_t>(m_tail.size());
    if (w == 0 || end < 0)
        return 0;
    // The match may span at most lookback + maxGap script tokens back from end.
    const int64_t reach = m_config.lookback + m_config.maxGap;
    int64_t matched = 0;
    int64_t gaps = 0;
    int64_t j = w - 1;
    int64_t i = end;
    while (true) {
        const KeyId scriptKey = m_scriptKeyIds[static_cast<size_t>(i)];
        // A match moves both the tail and the script back one step. A mismatch moves only the
        // script, as a gap. With tail A B C, script A X B C and a maxGap of at least 1, the score
        // is 3.
        if (scriptKey == m_tail[static_cast<size_t>(j)] || fuzzyNeighbour(static_cast<size_t>(j), scriptKey)) {
            ++matched;
            --j;
        } else if (++gaps > m_config.maxGap) {
            return matched;
        }
        if (j < 0 || end - i + 1 > reach || i == 0)
            return matched;
        --i;
    }
}

// Keeps the better of `best` and position a under the search's order: higher score, then
// nearer the cursor, then earlier in the script (what an upward scan that replaces only
// on strict improvement keeps).
void AlignmentEngine::consider(int64_t a, std::optional<Found>& best) const
{
    const int64_t s = score(a);
    if (s < m_config.minScore)
        return;
    // The cursor sits one past a matched token, so a is compared as a + 1.
    const int64_t d = std::llabs(a + 1 - m_cursor);
    if (!best || s > best->score || (s == best->score && (d < best->distance || (d == best->distance && a < best->index))))
        best = Found { a, s, d };
}

std::optional<AlignmentEngine::Found> AlignmentEngine::searchNearby(int64_t lo, int64_t hi, bool singleCJKTarget) const
{
    std::optional<Found> best;
    const KeyId target = m_tail.back();
    const size_t targetIndex = m_tail.size() - 1;
    hi = std::min(hi, static_cast<int64_t>(m_scriptKeyIds.size()));
    for (int64_t a = lo; a < hi; ++a) {
        const KeyId key = m_scriptKeyIds[static_cast<size_t>(a)];
        if (key == target || (!singleCJKTarget && fuzzyNeighbour(targetIndex, key)))
            consider(a, best);
    }
    return best;
}

std::optional<AlignmentEngine::Found> AlignmentEngine::searchWholeScript(bool singleCJKTarget) const
{
    std::optional<Found> best;
    const KeyId target = m_tail.back();
    // A key that is not in the script has no positions, only fuzzy neighbours.
    if (target < m_scriptVocabularySize) {
        for (int32_t a : m_positionsOfKey[static_cast<size_t>(target)])
            consider(a, best);
    }
    if (!singleCJKTarget) {
        for (KeyId neighbour : *m_tailNeighbours.back()) {
            for (int32_t a : m_positionsOfKey[static_cast<size_t>(neighbour)])
                consider(a, best);
        }
    }
    return best;
}

void AlignmentEngine::findSuffixCandidates()
{
    m_candidates.clear();
    const auto w = static_cast<int64_t>(m_tail.size());
    // Up to 8 keys are compared. With fewer than 4 in the tail or the script, no run of four
    // exists.
    const int64_t k = std::min({ int64_t(8), w, static_cast<int64_t>(m_script.size()) });
    if (k < 4)
        return;
    for (int64_t j = 0; j < 4; ++j) {
        if (m_tail[static_cast<size_t>(w - 1 - j)] >= m_scriptVocabularySize)
            return; // a key the script does not have cannot end a run of four
    }
    const uint64_t hash = gramHash(m_tail[static_cast<size_t>(w - 4)], m_tail[static_cast<size_t>(w - 3)],
        m_tail[static_cast<size_t>(w - 2)], m_tail[static_cast<size_t>(w - 1)]);
    auto it = std::lower_bound(m_gramEnds.begin(), m_gramEnds.end(), std::make_pair(hash, int32_t(0)));
    for (; it != m_gramEnds.end() && it->first == hash; ++it) {
        const int64_t e = it->second;
        const int64_t limit = std::min(e, k);
        int64_t length = 0;
        int64_t identical = 0;
        // The hash only names candidates. Keys are compared backward from e, and a collision falls
        // out when it matches fewer than 4.
        while (length < limit
            && m_scriptKeyIds[static_cast<size_t>(e - 1 - length)] == m_tail[static_cast<size_t>(w - 1 - length)]) {
            const int32_t textId = m_tailTextIds[static_cast<size_t>(w - 1 - length)];
            if (textId >= 0 && m_scriptTextIds[static_cast<size_t>(e - 1 - length)] == textId)
                ++identical;
            ++length;
        }
        // Four matching keys need at least two tokens whose exact text also matches. Five or more
        // keys are enough alone.
        if (length >= 5 || (length == 4 && identical >= 2))
            m_candidates.push_back({ e, length });
    }
}

int64_t AlignmentEngine::update(const std::vector<std::string>& recognition)
{
    m_decision = Decision::empty;
    m_matchedLength = 0;
    const int64_t c = m_cursor;
    const auto n = static_cast<int64_t>(recognition.size());
    const auto scriptCount = static_cast<int64_t>(m_script.size());
    if (m_scriptKeyIds.empty() || n == 0)
        return c;

    // Revision: a hypothesis no longer than the previous one that rewrites at most its last
    // two tokens. Only the entries that differ are copied into the history.
    const auto previousCount = static_cast<int64_t>(m_previousRecognition.size());
    // A revision may only shorten the hypothesis or keep its length.
    const bool mayRevise = previousCount >= n;
    int64_t prefix = 0;
    bool inPrefix = true;
    m_previousRecognition.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        auto& stored = m_previousRecognition[static_cast<size_t>(i)];
        const auto& incoming = recognition[static_cast<size_t>(i)];
        if (i < previousCount && stored == incoming) {
            if (inPrefix)
                ++prefix;
            continue;
        }
        inPrefix = false;
        stored = incoming;
    }
    // With 6 previous and 6 new tokens where only the last two differ, prefix 4 reaches 6 - 2, so
    // this counts as revising. For n of 3 or less, one unchanged leading token is enough.
    const bool revising = mayRevise && prefix >= std::max<int64_t>(n, 3) - 2;

    const int64_t tailCount = std::max<int64_t>(0, std::min(n, m_config.lookback));
    m_tail.clear();
    m_tailTextIds.clear();
    for (int64_t i = n - tailCount; i < n; ++i) {
        const auto& text = recognition[static_cast<size_t>(i)];
        m_tail.push_back(keyIdOfRecognized(text));
        auto known = m_textIds.find(text);
        m_tailTextIds.push_back(known == m_textIds.end() ? -1 : known->second);
    }
    const auto w = static_cast<int64_t>(m_tail.size());
    if (w == 0)
        return c;

    // The same tail at the same hypothesis length is treated as unchanged, so nothing is searched
    // again.
    if (m_tail == m_lastTail && n == m_lastRecognitionCount) {
        m_decision = Decision::unchanged;
        return c;
    }
    m_lastTail = m_tail;
    m_lastRecognitionCount = n;

    // Neighbour lists after every key is interned: interning may move the key table.
    m_tailNeighbours.clear();
    for (KeyId key : m_tail)
        m_tailNeighbours.push_back(&neighbours(key));

    findSuffixCandidates();
    if (!m_candidates.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < m_candidates.size(); ++i) {
            if (m_candidates[i].length > m_candidates[best].length)
                best = i;
        }
        int64_t second = -1;
        for (size_t i = 0; i < m_candidates.size(); ++i) {
            if (i != best)
                second = std::max(second, m_candidates[i].length);
        }
        // A best run is taken alone only when no other run comes within two keys of it. Lengths 7
        // and 5 pass, while 6 and 5 do not and may end as ambiguous below.
        if (m_candidates.size() == 1 || m_candidates[best].length >= second + 2) {
            const Candidate chosen = m_candidates[best];
            // A revised hypothesis never moves the cursor backward.
            if (chosen.end < c && revising) {
                m_decision = Decision::revision;
                return c;
            }
            m_cursor = chosen.end;
            m_matchedLength = chosen.length;
            clearPending();
            m_misses = 0;
            m_decision = Decision::uniqueSuffix;
            return m_cursor;
        }
    }

    if (w >= 2 && c > 0 && c < scriptCount) {
        int64_t found = -1;
        int foundCount = 0;
        // The last two tail keys may end at c + 1 to c + 3, where e = c + 1 means the token just
        // matched followed by the next one. At most two script tokens are skipped, and exactly one
        // fit is accepted.
        for (int64_t e = c + 1; e <= std::min(c + 3, scriptCount); ++e) {
            if (m_scriptKeyIds[static_cast<size_t>(e - 2)] == m_tail[static_cast<size_t>(w - 2)]
                && m_scriptKeyIds[static_cast<size_t>(e - 1)] == m_tail[static_cast<size_t>(w - 1)]) {
                found = e;
                ++foundCount;
            }
        }
        if (foundCount == 1) {
            m_cursor = found;
            m_matchedLength = 2;
            clearPending();
            m_misses = 0;
            m_decision = Decision::continuation;
            return m_cursor;
        }
    }

    // At the very start, the tail ending in the script's first three keys places the cursor after
    // them.
    if (c == 0 && w > 2 && m_scriptKeyIds.size() > 2 && m_tail[static_cast<size_t>(w - 3)] == m_scriptKeyIds[0]
        && m_tail[static_cast<size_t>(w - 2)] == m_scriptKeyIds[1] && m_tail[static_cast<size_t>(w - 1)] == m_scriptKeyIds[2]) {
        m_cursor = 3;
        m_matchedLength = 3;
        clearPending();
        m_misses = 0;
        m_decision = Decision::nearby;
        return m_cursor;
    }

    if (m_candidates.size() >= 2) {
        m_decision = Decision::ambiguous;
        clearPending();
        return c;
    }

    const bool singleCJKTarget = isSingleCJKCharacter(recognition.back());
    const auto keyCount = static_cast<int64_t>(m_scriptKeyIds.size());
    // The window runs from one token before the cursor up to 20 ahead. A single CJK character is
    // matched only exactly, not through fuzzy neighbours.
    if (auto found = searchNearby(std::max<int64_t>(c - 1, 0), std::min(c + 20, keyCount), singleCJKTarget)) {
        if (found->score >= std::min<int64_t>(w, 5)) {
            m_cursor = found->index + 1;
            m_matchedLength = found->score;
            clearPending();
            m_misses = 0;
            m_decision = Decision::nearby;
            return m_cursor;
        }
        ++m_misses;
        // A weak nearby match still moves the cursor for the first two misses unless a relocation
        // is pending. A miss stays counted until a firm match clears it.
        if (!m_pendingAnchor && m_misses <= 2) {
            m_cursor = found->index + 1;
            m_matchedLength = found->score;
            m_decision = Decision::nearby;
            return m_cursor;
        }
    } else {
        ++m_misses;
    }

    if (m_misses >= 2) {
        auto found = searchWholeScript(singleCJKTarget);
        // A whole-script hit needs a score of at least 5 and at least one less than the tail size,
        // capped at 8, so a tail of 10 keys needs a score of 7.
        if (found && found->score >= std::max<int64_t>(m_config.minScore, 5) && found->score >= std::min<int64_t>(w, 8) - 1) {
            const int64_t i = found->index;
            m_decision = Decision::confirming;
            // A hit within 12 tokens after the pending anchor confirms it. Two such hits in a row
            // relocate the cursor, and until then the cursor stays where it is.
            if (m_pendingAnchor && *m_pendingAnchor <= i && i <= *m_pendingAnchor + 12) {
                ++m_pendingCount;
                m_pendingAnchor = i;
                if (m_pendingCount >= 2) {
                    if (i + 1 < c && revising) {
                        m_decision = Decision::revision;
                        return c;
                    }
                    m_cursor = i + 1;
                    m_matchedLength = found->score;
                    clearPending();
                    m_misses = 0;
                    m_decision = Decision::relocated;
                    return m_cursor;
                }
                return c;
            }
            // A hit anywhere else starts a new pending anchor with a count of 1.
            m_pendingAnchor = i;
            m_pendingCount = 1;
            return c;
        }
    }

    m_decision = Decision::noMatch;
    // With no match, any pending anchor is dropped, so a relocation needs two consecutive hits.
    clearPending();
    return c;
}

} // namespace tavilo
