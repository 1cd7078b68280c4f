#pragma once

#include "follow/SphinxScriptModel.h"
#include "follow/WordTimedSpeechEngine.h"

#include <memory>
#include <string>
#include <vector>

namespace tavilo {

// One PocketSphinx decoder set up with a script's dictionary and language model. Not
// thread-safe: one thread at a time.
class SphinxDecoder {
public:
    struct Options {
        // The front end's voice activity detection drops silent frames; on long audio this
        // version then shifts word times, so decoding for word times turns it off.
        bool removeSilence = true;
        // Decode with the model's general language model and its whole dictionary instead of
        // the script's: how much the script's model gains is measured against this.
        bool generalModel = false;
    };

    // Nothing, with `error` set, when the models cannot be loaded.
    static std::unique_ptr<SphinxDecoder> create(
        const SphinxModelLocation& location, const SphinxScriptModel& model, Options options, std::string& error);
    ~SphinxDecoder();
    SphinxDecoder(const SphinxDecoder&) = delete;
    SphinxDecoder& operator=(const SphinxDecoder&) = delete;

    void startUtterance();
    // 16 kHz mono float samples.
    void process(const float* samples, size_t count, bool wholeUtterance = false);
    void endUtterance();
    // The best words so far (or of the ended utterance), joined by single spaces.
    std::string hypothesis();
    // The front end hears speech at the moment (with silence removal on).
    bool inSpeech();
    // The words of the best path with their times in seconds from the utterance's start;
    // fillers and silences left out.
    std::vector<TimedWord> words();

private:
    SphinxDecoder() = default;
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    std::vector<short> m_pcm;
    double m_frameRate = 100;
};

} // namespace tavilo
