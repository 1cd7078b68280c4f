/*
 * Splits spoken text into sentences and shows them one at a time, each for a time set by its word
 * count and the speed. rebuild() splits the text, counts each sentence's words and keeps the index
 * in range. tick() adds the time since the previous tick and, once the current sentence's duration
 * is used up, advances, wraps to the first sentence or reports the end, depending on the scroll
 * mode. pan() places a sentence wider than the view so it slides across while shown. reset(),
 * jumpBack(), runningChanged() and every sentence change clear m_lastTick, so the next running
 * tick uses a fixed 1/60 s step instead of the real gap.
 */
#include "core/MiniPrompterEngine.h"

#include "cue/CueScript.h"
#include "base/WordCount.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>

namespace tavilo {

namespace {

// Each entry is matched against one whole grapheme, in both full-width and ASCII forms; the
// terminator is kept at the end of its sentence.
constexpr std::array<std::string_view, 8> kTerminators { "。", "！", "？", "!", "?", ".", "；", ";" };

bool isTerminator(std::string_view grapheme)
{
    return std::find(kTerminators.begin(), kTerminators.end(), grapheme) != kTerminators.end();
}

// "\r\n" is one grapheme cluster; it ends a line as "\n" does.
bool isLineBreak(std::string_view grapheme)
{
    return grapheme == "\n" || grapheme == "\r\n";
}

// Only non-blank text becomes a sentence, so runs of line breaks or terminators add no empty
// entries; current is cleared either way.
void endSentence(std::string& current, std::vector<std::string>& sentences)
{
    const std::string_view trimmed = cue::trimWhitespaceAndNewlines(current);
    if (!trimmed.empty())
        sentences.emplace_back(trimmed);
    current.clear();
}

} // namespace

std::vector<std::string> MiniPrompterEngine::splitSentences(std::string_view text)
{
    std::vector<std::string> sentences;
    if (text.empty())
        return sentences;
    // ICU works in UTF-16, so every index below counts UTF-16 units, not bytes of text.
    const icu::UnicodeString unicode
        = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // A failed iterator is dropped, and the null pointer selects the code-point walk below.
    if (U_FAILURE(status))
        characters.reset();

    std::string current;
    std::string grapheme;
    // Converts one cluster back to UTF-8. A line break ends the sentence and is itself dropped;
    // any other cluster is appended first, so a terminator stays with its sentence. For example,
    // "Hi! Ok\nGo" gives "Hi!", "Ok" and "Go".
    auto take = [&](int32_t start, int32_t end) {
        grapheme.clear();
        unicode.tempSubStringBetween(start, end).toUTF8String(grapheme);
        if (isLineBreak(grapheme)) {
            endSentence(current, sentences);
            return;
        }
        current += grapheme;
        if (isTerminator(grapheme))
            endSentence(current, sentences);
    };
    if (characters) {
        characters->setText(unicode);
        int32_t start = characters->first();
        // Each pair of neighbouring boundaries, from first() until DONE, spans one grapheme
        // cluster.
        for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; start = end, end = characters->next())
            take(start, end);
    } else {
        // Without break data, walk code points.
        for (int32_t i = 0; i < unicode.length();) {
            // moveIndex32 steps over a whole surrogate pair, so a code point is never split in
            // two.
            const int32_t next = unicode.moveIndex32(i, 1);
            take(i, next);
            i = next;
        }
    }
    // Flushes the trailing text that has no terminator.
    endSentence(current, sentences);
    return sentences;
}

double MiniPrompterEngine::sentenceDuration(int64_t words, double speedPointsPerSecond)
{
    // Reads speed / 20 words per second, never below 1.5. At speed 60 that is 3 words per second,
    // so 12 words last 4 s; a single word at speed 20 gives 0.67 s, raised to the 1 s minimum.
    const double wordsPerSecond = std::max(speedPointsPerSecond / 20.0, 1.5);
    return std::max(static_cast<double>(words) / wordsPerSecond, 1.0);
}

MiniPan MiniPrompterEngine::pan(double viewWidth, double textWidth, double sentenceElapsed, double duration)
{
    const double available = std::max(viewWidth - 2 * kHorizontalPadding, 1.0);
    // Text that fits within the padded width (0.5 point tolerance) is centred and reported as not
    // panning.
    if (textWidth <= available + 0.5)
        return MiniPan { true, (viewWidth - textWidth) / 2 };
    const double overflow = textWidth - available;
    // The pan holds still for the first 15% of the duration, slides linearly until 85%, then
    // holds. With duration 4 and 2 s elapsed, progress is (0.5 − 0.15) / 0.7 = 0.5, so the left
    // edge sits half the overflow left of the padding; at 1 the text's right end meets the right
    // padding.
    const double progress = duration > 0 ? std::clamp((sentenceElapsed / duration - 0.15) / 0.7, 0.0, 1.0) : 0.0;
    return MiniPan { false, kHorizontalPadding - overflow * progress };
}

void MiniPrompterEngine::rebuild(std::string_view spokenText)
{
    m_sentences = splitSentences(spokenText);
    m_wordCounts.clear();
    m_wordCounts.reserve(m_sentences.size());
    for (const std::string& sentence : m_sentences)
        m_wordCounts.push_back(wordCount(sentence));
    // Keeps the index on the last sentence when the text shrinks, and on 0 when it is empty.
    m_index = std::min<int64_t>(m_index, std::max<int64_t>(static_cast<int64_t>(m_sentences.size()) - 1, 0));
    m_sentenceElapsed = 0;
    m_lastTick.reset();
}

MiniTickOutcome MiniPrompterEngine::tick(MonotonicTime now, bool isRunning, double speedPointsPerSecond, ScrollMode mode)
{
    if (m_sentences.empty() || !isRunning) {
        // Even while idle the tick time is recorded, so the first running tick measures from here.
        m_lastTick = now;
        return MiniTickOutcome::idle;
    }
    // The step is capped at 0.25 s, so a stalled frame cannot skip a whole sentence.
    const double dt = m_lastTick ? std::clamp(toSeconds(now - *m_lastTick), 0.0, 0.25) : 1.0 / 60.0;
    m_lastTick = now;
    m_sentenceElapsed += dt;
    if (m_sentenceElapsed < currentDuration(speedPointsPerSecond))
        return MiniTickOutcome::advanced;

    const auto count = static_cast<int64_t>(m_sentences.size());
    MiniTickOutcome outcome = MiniTickOutcome::nextSentence;
    if (m_index < count - 1) {
        ++m_index;
        m_sentenceElapsed = 0;
    } else if (mode == ScrollMode::stopAtEnd) {
        // The last sentence stays shown; the owner reports the end, which pauses the run.
        return MiniTickOutcome::reachedEnd;
    } else {
        m_index = 0;
        m_sentenceElapsed = 0;
        outcome = MiniTickOutcome::wrapped;
    }
    // On the reachedEnd path the method returns before this, so while still running, every later
    // tick reports the end again.
    m_lastTick.reset();
    return outcome;
}

void MiniPrompterEngine::reset()
{
    m_index = 0;
    m_sentenceElapsed = 0;
    m_lastTick.reset();
}

void MiniPrompterEngine::jumpBack()
{
    m_index = std::max<int64_t>(m_index - 1, 0);
    m_sentenceElapsed = 0;
    m_lastTick.reset();
}

void MiniPrompterEngine::runningChanged()
{
    m_lastTick.reset();
}

std::string_view MiniPrompterEngine::currentSentence() const
{
    // An out-of-range index (such as any index when there are no sentences) yields an empty
    // sentence.
    if (m_index < 0 || m_index >= static_cast<int64_t>(m_sentences.size()))
        return {};
    return m_sentences[static_cast<size_t>(m_index)];
}

int64_t MiniPrompterEngine::currentWordCount() const
{
    if (m_index < 0 || m_index >= static_cast<int64_t>(m_wordCounts.size()))
        return 0;
    return m_wordCounts[static_cast<size_t>(m_index)];
}

double MiniPrompterEngine::currentDuration(double speedPointsPerSecond) const
{
    return sentenceDuration(currentWordCount(), speedPointsPerSecond);
}

} // namespace tavilo
