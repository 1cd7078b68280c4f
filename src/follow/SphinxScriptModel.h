#pragma once

#include "follow/RecognitionScript.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavilo {

// Where the PocketSphinx models of a locale are: en-US comes with the system
// (pocketsphinx-en-us); any other locale is a folder the user puts under
// <data folder>/models/pocketsphinx/<locale>/, holding the acoustic model (its "mdef" and
// companions, directly or in one subfolder) and a pronunciation dictionary ("*.dict").
// The model locale for a recogniser language: "en" and "zh" name their usual regions.
std::string sphinxLocaleFor(const std::string& language);

struct SphinxModelPaths {
    std::filesystem::path systemModels = "/usr/share/pocketsphinx/model";
    std::filesystem::path userModels; // <data folder>/models/pocketsphinx

    // From $XDG_DATA_HOME (or ~/.local/share) as the rest of Tavilo's files.
    static SphinxModelPaths fromEnvironment();
    static SphinxModelPaths forDataDir(const std::filesystem::path& dataDir);
    std::filesystem::path userFolderFor(const std::string& localeID) const { return userModels / localeID; }
};

struct SphinxModelLocation {
    std::filesystem::path acousticModel;
    std::filesystem::path dictionary;
    // The model's own general language model ("*.lm.bin" or "*.lm"), when it has one: only
    // for measuring the script's model against it.
    std::filesystem::path generalLanguageModel;
};

// The models of the locale ("en-US", "de-DE"…), or nothing when it has none installed.
std::optional<SphinxModelLocation> findSphinxModel(const std::string& localeID, const SphinxModelPaths& paths);

// What a pronunciation dictionary says about some words: lower-case word → its
// pronunciations (phones), and which phones of the English set the dictionary uses.
struct PronunciationDictionary {
    std::unordered_map<std::string, std::vector<std::vector<std::string>>> entries;
    std::vector<std::string> phones; // sorted

    // The entries of `words` from the dictionary file. The file is read once per process and
    // scanned for the words asked for; nothing else of it is parsed, so a script's words come
    // out of a 134,000-word dictionary in milliseconds.
    static PronunciationDictionary load(const std::filesystem::path& file, const std::set<std::string>& words);
};

// The words a recogniser should hear for a script line: lower case, split at spaces and at
// every character that is neither a letter, a digit nor an inner apostrophe.
std::vector<std::string> recognizerWords(const std::string& line);

// Pronunciations for words the dictionary lacks, in the dictionary's phones.
struct GeneratedPronunciations {
    std::unordered_map<std::string, std::vector<std::string>> byWord;
    size_t fromSynthesizer = 0; // espeak-ng gave them
    size_t fromRules = 0;       // spelled by the letter-to-sound rules
};
// espeak-ng (run as a separate process, when installed) for English phone sets, else and
// for what it cannot say the letter-to-sound rules; digits are spelled from the dictionary.
// `espeakProgram` empty means not to use espeak-ng.
GeneratedPronunciations generatePronunciations(const std::vector<std::string>& words,
    const PronunciationDictionary& dictionary, const std::string& espeakProgram);
// IPA as espeak-ng writes it → phones of the English (CMU) set; empty when a sound has no match.
std::vector<std::string> ipaToCmuPhones(const std::string& ipa);
// Plain English letter-to-sound rules, in CMU phones.
std::vector<std::string> lettersToCmuPhones(const std::string& word);
// espeak-ng's path when it is installed, else empty.
std::string findEspeakProgram();

// What the recogniser is given for one script: its dictionary and trigram language model
// (ARPA text), made from the script's words plus a small share of common words so that
// ad-libs still decode.
struct SphinxScriptModel {
    std::string dictionaryText;
    std::string arpaText;
    size_t scriptWordCount = 0;      // distinct words in the script
    size_t pronouncedWordCount = 0;  // of which got a pronunciation
    size_t dictionaryWordCount = 0;  // of which came from the dictionary
    size_t synthesizedWordCount = 0; // from espeak-ng
    size_t ruleWordCount = 0;        // from the letter-to-sound rules
    size_t vocabularySize = 0;       // script and common words in the model
    std::vector<std::string> unpronounced;

    double pronouncedShare() const
    {
        return scriptWordCount == 0 ? 1.0 : static_cast<double>(pronouncedWordCount) / static_cast<double>(scriptWordCount);
    }
};

// The words whose pronunciations a script's model may need from the dictionary: the script's
// words, the common words and the digits' names.
std::set<std::string> dictionaryWordsFor(const RecognitionScript& script);

SphinxScriptModel buildSphinxScriptModel(
    const RecognitionScript& script, const PronunciationDictionary& dictionary, const std::string& espeakProgram);

// The trigram model of word sequences (each line a sentence) in ARPA text, absolute
// discounting with back-off; `extraWords` join as unigrams sharing `extraShare` of the mass.
std::string buildArpaTrigramModel(const std::vector<std::vector<std::string>>& sentences,
    const std::vector<std::string>& extraWords, double extraShare);

} // namespace tavilo
