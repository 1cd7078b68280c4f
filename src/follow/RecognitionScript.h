#pragma once

#include <string>
#include <vector>

namespace tavilo {

// The script a recogniser is about to hear. A recogniser that can narrow what it listens
// for to the expected words (PocketSphinx builds its language model and dictionary from
// them) uses it; others ignore it.
struct RecognitionScript {
    std::string text;               // the prepared script: trimmed, non-empty lines joined by "\n"
    std::vector<std::string> words; // its tokens, normalised as the alignment compares them
};

} // namespace tavilo
