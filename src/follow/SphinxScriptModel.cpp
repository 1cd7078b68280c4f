/*
 * Prepares what a script-sized PocketSphinx recogniser needs. It finds model folders on disk,
 * reads the needed entries of a pronunciation dictionary, and makes up pronunciations for script
 * words the dictionary lacks: espeak-ng IPA mapped to CMU phones, then digit-by-digit spelling or
 * letter rules. It also writes a discounted back-off trigram model in ARPA text from the script's
 * lines. buildSphinxScriptModel ties these steps together, and it also adds a small share of
 * common words. Dictionary files are read once per path and kept in a process-wide cache.
 */
#include "SphinxScriptModel.h"

#include "base/AppPaths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_set>
#include <unistd.h>

namespace tavilo {

namespace {

// A small share of everyday words, so that a speaker's asides still decode as words rather
// than forcing script words onto them.
constexpr std::array kCommonWords = { "a", "about", "after", "again", "all", "also", "am", "an", "and", "any",
    "are", "as", "at", "back", "be", "because", "been", "but", "by", "can", "come", "could", "day", "do", "even",
    "first", "for", "from", "get", "give", "go", "good", "have", "he", "her", "here", "him", "his", "how", "i",
    "if", "in", "into", "is", "it", "its", "just", "know", "let", "like", "look", "make", "me", "more", "most",
    "my", "new", "no", "not", "now", "of", "ok", "okay", "on", "one", "only", "or", "other", "our", "out", "over",
    "people", "really", "right", "say", "see", "she", "so", "some", "sorry", "take", "than", "thank", "that",
    "the", "their", "them", "then", "there", "these", "they", "thing", "think", "this", "time", "to", "two",
    "uh", "um", "up", "us", "very", "want", "way", "we", "well", "what", "when", "which", "who", "will", "with",
    "would", "yeah", "year", "yes", "you", "your" };
// Probability mass given to common words that the script does not contain; the script's own words
// share the remaining 95%.
constexpr double kCommonWordShare = 0.05;
// Indexed by digit value, so kDigits[4] is "four"; used to spell numbers and always included among
// the dictionary words.
constexpr std::array kDigits = { "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine" };
// Absolute discount taken from every seen bigram and trigram count; the mass freed this way goes
// to back-off.
constexpr double kDiscount = 0.5;

// Bytes from 0x80 up count as word bytes, so multibyte UTF-8 letters stay inside a word.
bool isWordByte(unsigned char c) { return std::isalnum(c) || c >= 0x80; }

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A folder counts as an acoustic model when it holds a regular file named mdef.
bool hasAcousticModel(const std::filesystem::path& dir)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(dir / "mdef", ec);
}

std::string formatLog(double probability)
{
    char text[32];
    // Written as log10 with four decimals; 0.25 gives -0.6021, and zero or below gives the ARPA
    // floor of -99.
    std::snprintf(text, sizeof text, "%.4f", probability > 0 ? std::log10(probability) : -99.0);
    return text;
}

std::string joinPhones(const std::vector<std::string>& phones)
{
    std::string out;
    for (const auto& p : phones) {
        if (!out.empty())
            out += ' ';
        out += p;
    }
    return out;
}

// An empty phone list counts as unknown, so a failed mapping, which returns {}, is rejected.
// binary_search needs the dictionary's phones sorted.
bool allPhonesKnown(const std::vector<std::string>& phones, const PronunciationDictionary& dictionary)
{
    return !phones.empty() && std::all_of(phones.begin(), phones.end(), [&](const std::string& p) {
        return std::binary_search(dictionary.phones.begin(), dictionary.phones.end(), p);
    });
}

// Only when all eight phones appear is the dictionary treated as English; otherwise espeak-ng and
// the letter rules are not used.
bool isEnglishPhoneSet(const PronunciationDictionary& dictionary)
{
    for (const char* p : { "AA", "AE", "AH", "DH", "IY", "NG", "TH", "UW" })
        if (!std::binary_search(dictionary.phones.begin(), dictionary.phones.end(), std::string(p)))
            return false;
    return true;
}

// Runs espeak-ng once over all words, one sentence per word, reading its IPA lines back.
std::vector<std::string> speakToIpa(const std::string& program, const std::vector<std::string>& words)
{
    // On any failure the result has fewer lines than words, or none, and the caller checks for
    // that.
    std::vector<std::string> lines;
    std::string pattern = (std::filesystem::temp_directory_path() / "tavilo-words-XXXXXX").string();
    char* path = pattern.data();
    const int fd = mkstemp(path);
    if (fd < 0)
        return lines;
    std::string input;
    for (const auto& w : words)
        input += w + ".\n";
    // A short write counts as failure, and espeak-ng is then not run.
    const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    if (written) {
        // The program and the file path are put in single quotes for the shell, and stderr is
        // discarded.
        const std::string command = "'" + program + "' -v en-us -q --ipa -f '" + path + "' 2>/dev/null";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            std::string output;
            std::array<char, 4096> chunk;
            size_t n;
            while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
                output.append(chunk.data(), n);
            pclose(pipe);
            std::istringstream stream(output);
            std::string line;
            // Leading blanks are trimmed and blank lines dropped, so that line i should match word
            // i.
            while (std::getline(stream, line)) {
                const auto first = line.find_first_not_of(" \t");
                if (first != std::string::npos)
                    lines.push_back(line.substr(first));
            }
        }
    }
    // The temporary input file is removed whether or not espeak-ng ran.
    std::remove(path);
    return lines;
}

} // namespace

SphinxModelPaths SphinxModelPaths::fromEnvironment()
{
    // Only the user model folder is derived from the data directory; systemModels keeps its
    // default.
    return forDataDir(AppPaths::fromEnvironment().dataDir);
}

SphinxModelPaths SphinxModelPaths::forDataDir(const std::filesystem::path& dataDir)
{
    SphinxModelPaths paths;
    // User models live under <dataDir>/models/pocketsphinx.
    paths.userModels = dataDir / "models" / "pocketsphinx";
    return paths;
}

std::string sphinxLocaleFor(const std::string& language)
{
    // Only the two-letter codes "en" and "zh" are widened; any other language string is returned
    // unchanged as the locale.
    if (language == "en")
        return "en-US";
    if (language == "zh")
        return "zh-CN";
    return language;
}

std::optional<SphinxModelLocation> findSphinxModel(const std::string& localeID, const SphinxModelPaths& paths)
{
    std::error_code ec;
    // For en-US the system layout is tried first. Only the acoustic model and the dictionary are
    // checked here; the general model path is set without being checked. When either check fails,
    // the user folder is tried instead.
    if (localeID == "en-US") {
        const auto root = paths.systemModels / "en-us";
        SphinxModelLocation location { root / "en-us", root / "cmudict-en-us.dict", root / "en-us.lm.bin" };
        if (hasAcousticModel(location.acousticModel) && std::filesystem::is_regular_file(location.dictionary, ec))
            return location;
    }
    // The locale must name a single folder under the user models, so an empty name, a name
    // containing '/' or one starting with '.' is refused.
    if (localeID.empty() || localeID.find('/') != std::string::npos || localeID.front() == '.')
        return std::nullopt;
    const auto folder = paths.userFolderFor(localeID);
    if (!std::filesystem::is_directory(folder, ec))
        return std::nullopt;
    SphinxModelLocation location;
    // The locale folder itself may be the acoustic model; otherwise the first entry below that
    // holds an mdef is used.
    if (hasAcousticModel(folder))
        location.acousticModel = folder;
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        entries.push_back(entry.path());
    // Sorted so that, among several candidates, the choice is the first in path order and does not
    // depend on directory listing order.
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        if (location.acousticModel.empty() && hasAcousticModel(entry))
            location.acousticModel = entry;
        // The first .dict file and the first .lm.bin or .lm entry are taken.
        if (location.dictionary.empty() && entry.extension() == ".dict" && std::filesystem::is_regular_file(entry, ec))
            location.dictionary = entry;
        const std::string name = entry.filename().string();
        if (location.generalLanguageModel.empty() && (name.ends_with(".lm.bin") || name.ends_with(".lm")))
            location.generalLanguageModel = entry;
    }
    // A general language model is optional, but the acoustic model and the dictionary are
    // required.
    if (location.acousticModel.empty() || location.dictionary.empty())
        return std::nullopt;
    return location;
}

namespace {

// The English phones looked for in a dictionary file; already listed in sorted order.
constexpr std::array kEnglishPhones = { "AA", "AE", "AH", "AO", "AW", "AY", "B", "CH", "D", "DH", "EH", "ER", "EY",
    "F", "G", "HH", "IH", "IY", "JH", "K", "L", "M", "N", "NG", "OW", "OY", "P", "R", "S", "SH", "T", "TH", "UH", "UW",
    "V", "W", "Y", "Z", "ZH" };

// A dictionary file's whole text, shared by every load of the same path.
struct DictionaryText {
    std::string text;
    std::vector<std::string> englishPhones; // those the dictionary uses
};

// A phone occurs in a dictionary when it stands after a space as a whole token somewhere.
bool usesPhone(const std::string& text, const std::string& phone)
{
    // The leading space keeps the head word at a line's start from matching. For example, " AH"
    // matches in "about AH B AW T", but not inside " AHX".
    const std::string token = " " + phone;
    for (size_t pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + 1)) {
        const size_t after = pos + token.size();
        if (after == text.size() || text[after] == ' ' || text[after] == '\n' || text[after] == '\r' || text[after] == '\t')
            return true;
    }
    return false;
}

std::shared_ptr<const DictionaryText> dictionaryText(const std::filesystem::path& file)
{
    // Process-wide cache keyed by path and guarded by the mutex. Entries are never evicted, so
    // later changes to a file are not read again.
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<const DictionaryText>> loaded;
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(file); it != loaded.end())
        return it->second;
    auto dictionary = std::make_shared<DictionaryText>();
    // Opened at the end so tellg gives the size. A missing or empty file is cached as empty text
    // with no phones.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const auto size = in.tellg();
    if (in && size > 0) {
        dictionary->text.resize(static_cast<size_t>(size));
        in.seekg(0);
        in.read(dictionary->text.data(), static_cast<std::streamsize>(size));
        // The text is shrunk to what was actually read, in case the read came up short.
        dictionary->text.resize(static_cast<size_t>(in.gcount()));
    }
    for (const char* phone : kEnglishPhones)
        if (usesPhone(dictionary->text, phone))
            dictionary->englishPhones.emplace_back(phone);
    // Sorted so allPhonesKnown and isEnglishPhoneSet can use binary_search.
    std::sort(dictionary->englishPhones.begin(), dictionary->englishPhones.end());
    loaded[file] = dictionary;
    return dictionary;
}

} // namespace

// Scans every line of the cached text and keeps only the entries for the given words; the phone
// list comes from the cache.
PronunciationDictionary PronunciationDictionary::load(const std::filesystem::path& file, const std::set<std::string>& words)
{
    const auto source = dictionaryText(file);
    PronunciationDictionary dictionary;
    dictionary.phones = source->englishPhones;
    const std::string& text = source->text;
    // These views point into the caller's set and are used only during this call.
    const std::unordered_set<std::string_view> wanted(words.begin(), words.end());
    std::string lowered;
    for (size_t lineStart = 0; lineStart < text.size();) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        const std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // A line's head word ends at the first space or tab; a line without one, or one that
        // starts with whitespace, is skipped.
        size_t headEnd = line.find_first_of(" \t");
        if (headEnd == std::string_view::npos || headEnd == 0)
            continue;
        size_t wordEnd = headEnd;
        // An alternate head such as "read(2)" is filed under "read"; the parenthesis must lie
        // inside the head.
        if (const auto variant = line.find('('); variant != std::string_view::npos && variant > 0 && variant < headEnd)
            wordEnd = variant;
        std::string_view head = line.substr(0, wordEnd);
        // Only a head with capital letters is copied and lowered; head then views the reused
        // buffer until the next line.
        if (std::any_of(head.begin(), head.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            lowered = lowerAscii(std::string(head));
            head = lowered;
        }
        if (!wanted.count(head))
            continue;
        std::vector<std::string> pronunciation;
        std::istringstream fields{ std::string(line.substr(headEnd)) };
        std::string phone;
        // Phones are read up to the first token starting with '#'.
        while (fields >> phone) {
            if (phone.front() == '#')
                break; // a comment after the phones
            pronunciation.push_back(phone);
        }
        if (!pronunciation.empty())
            dictionary.entries[std::string(head)].push_back(std::move(pronunciation));
    }
    return dictionary;
}

// Splits a line into lowercase words that keep inner apostrophes. For example, "Don’t stop,
// 'Rock'n'roll'!" gives "don't", "stop" and "rock'n'roll".
std::vector<std::string> recognizerWords(const std::string& line)
{
    // The typographic apostrophe reads as the plain one.
    std::string text;
    text.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 3, "\xE2\x80\x99") == 0) {
            text += '\'';
            // Skips the two remaining bytes of the three-byte sequence.
            i += 2;
        } else {
            text += line[i];
        }
    }
    std::vector<std::string> words;
    std::string current;
    auto flush = [&] {
        // Trailing apostrophes are stripped, so "rolls'" becomes "rolls".
        while (!current.empty() && current.back() == '\'')
            current.pop_back();
        while (!current.empty() && current.front() == '\'')
            current.erase(current.begin());
        if (!current.empty())
            words.push_back(lowerAscii(current));
        current.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // An apostrophe only extends a word already started; one before a word splits, so the word
        // begins after it.
        if (isWordByte(c) || (c == '\'' && !current.empty()))
            current += static_cast<char>(c);
        else
            flush();
    }
    flush();
    return words;
}

// Converts IPA by greedy longest match, so "tʃ" becomes CH rather than T SH. An unknown symbol
// anywhere makes the result empty.
std::vector<std::string> ipaToCmuPhones(const std::string& ipa)
{
    // Longest first: diphthongs and r-coloured vowels before their parts.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = [] {
        std::vector<std::pair<std::string, std::vector<std::string>>> t = {
            { "tʃ", { "CH" } }, { "dʒ", { "JH" } }, { "aɪə", { "AY", "ER" } }, { "aɪ", { "AY" } },
            { "aʊ", { "AW" } }, { "ɔɪ", { "OY" } }, { "oʊ", { "OW" } }, { "əʊ", { "OW" } }, { "eɪ", { "EY" } },
            { "ɪɹ", { "IH", "R" } }, { "ɛɹ", { "EH", "R" } }, { "ɑːɹ", { "AA", "R" } }, { "ɔːɹ", { "AO", "R" } },
            { "ʊɹ", { "UH", "R" } }, { "iə", { "IY", "AH" } }, { "iː", { "IY" } }, { "i", { "IY" } },
            { "ɪ", { "IH" } }, { "ᵻ", { "IH" } }, { "ɛ", { "EH" } }, { "e", { "EH" } }, { "æ", { "AE" } },
            { "ɑː", { "AA" } }, { "ɑ", { "AA" } }, { "ɒ", { "AA" } }, { "a", { "AA" } }, { "ɔː", { "AO" } },
            { "ɔ", { "AO" } }, { "ʌ", { "AH" } }, { "ə", { "AH" } }, { "ɐ", { "AH" } }, { "ɚ", { "ER" } },
            { "ɜː", { "ER" } }, { "ɜ", { "ER" } }, { "ʊ", { "UH" } }, { "uː", { "UW" } }, { "u", { "UW" } },
            { "o", { "OW" } }, { "p", { "P" } }, { "b", { "B" } }, { "t", { "T" } }, { "d", { "D" } },
            { "k", { "K" } }, { "g", { "G" } }, { "ɡ", { "G" } }, { "f", { "F" } }, { "v", { "V" } },
            { "θ", { "TH" } }, { "ð", { "DH" } }, { "s", { "S" } }, { "z", { "Z" } }, { "ʃ", { "SH" } },
            { "ʒ", { "ZH" } }, { "h", { "HH" } }, { "m", { "M" } }, { "n", { "N" } }, { "ŋ", { "NG" } },
            { "l", { "L" } }, { "ɫ", { "L" } }, { "ɹ", { "R" } }, { "r", { "R" } }, { "w", { "W" } },
            { "j", { "Y" } }, { "ɾ", { "T" } }, { "x", { "K" } }, { "ç", { "HH" } },
            // Marks that carry no phone of their own.
            { "ˈ", {} }, { "ˌ", {} }, { "ː", {} }, { " ", {} }, { "-", {} }, { "_", {} }, { "ʔ", {} },
            { "\xCC\xA9", {} }, // syllabic mark
        };
        // Lengths are in bytes of UTF-8; equal lengths keep their listed order because the sort is
        // stable.
        std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        return t;
    }();
    std::vector<std::string> phones;
    size_t pos = 0;
    while (pos < ipa.size()) {
        bool matched = false;
        for (const auto& [symbol, mapped] : table) {
            if (ipa.compare(pos, symbol.size(), symbol) == 0) {
                phones.insert(phones.end(), mapped.begin(), mapped.end());
                pos += symbol.size();
                matched = true;
                break;
            }
        }
        // One unmatched symbol discards the whole word, which allPhonesKnown then rejects as
        // empty.
        if (!matched)
            return {};
    }
    return phones;
}

std::vector<std::string> lettersToCmuPhones(const std::string& word)
{
    // Rules are tried in listed order and the first match wins; multi-letter rules come before
    // single letters, so "tion" beats "t".
    static const std::vector<std::pair<std::string, std::vector<std::string>>> rules = {
        { "tion", { "SH", "AH", "N" } }, { "sion", { "ZH", "AH", "N" } }, { "igh", { "AY" } }, { "tch", { "CH" } },
        { "sh", { "SH" } }, { "ch", { "CH" } }, { "th", { "TH" } }, { "ph", { "F" } }, { "ng", { "NG" } },
        { "ck", { "K" } }, { "qu", { "K", "W" } }, { "wh", { "W" } }, { "kn", { "N" } }, { "ee", { "IY" } },
        { "ea", { "IY" } }, { "oo", { "UW" } }, { "ai", { "EY" } }, { "ay", { "EY" } }, { "ou", { "AW" } },
        { "ow", { "OW" } }, { "oi", { "OY" } }, { "oy", { "OY" } }, { "au", { "AO" } }, { "aw", { "AO" } },
        { "er", { "ER" } }, { "ir", { "ER" } }, { "ur", { "ER" } }, { "ar", { "AA", "R" } }, { "or", { "AO", "R" } },
        { "a", { "AE" } }, { "b", { "B" } }, { "c", { "K" } }, { "d", { "D" } }, { "e", { "EH" } }, { "f", { "F" } },
        { "g", { "G" } }, { "h", { "HH" } }, { "i", { "IH" } }, { "j", { "JH" } }, { "k", { "K" } }, { "l", { "L" } },
        { "m", { "M" } }, { "n", { "N" } }, { "o", { "AA" } }, { "p", { "P" } }, { "q", { "K" } }, { "r", { "R" } },
        { "s", { "S" } }, { "t", { "T" } }, { "u", { "AH" } }, { "v", { "V" } }, { "w", { "W" } },
        { "x", { "K", "S" } }, { "y", { "IY" } }, { "z", { "Z" } }, { "'", {} },
    };
    std::vector<std::string> phones;
    size_t pos = 0;
    while (pos < word.size()) {
        // A silent final e after a consonant ("name", "code").
        if (word[pos] == 'e' && pos + 1 == word.size() && pos >= 2 && !phones.empty())
            break;
        bool matched = false;
        for (const auto& [letters, mapped] : rules) {
            if (word.compare(pos, letters.size(), letters) == 0) {
                phones.insert(phones.end(), mapped.begin(), mapped.end());
                pos += letters.size();
                matched = true;
                break;
            }
        }
        // Any character without a rule, such as a digit in "mp3", makes the result empty.
        if (!matched)
            return {};
    }
    // Doubled consonants are said once.
    phones.erase(std::unique(phones.begin(), phones.end()), phones.end());
    return phones;
}

std::string findEspeakProgram()
{
    // Searches each PATH entry for an executable espeak-ng, using "/usr/bin:/bin" when PATH is
    // unset. The empty result means none was found, which turns synthesis off.
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty())
            continue;
        const auto candidate = std::filesystem::path(dir) / "espeak-ng";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// Tries espeak-ng first (English dictionaries only), then digit spelling, then letter rules
// (English only). A word is kept only when all its phones are in the dictionary's phone set, and
// each kept word is counted by its source.
GeneratedPronunciations generatePronunciations(
    const std::vector<std::string>& words, const PronunciationDictionary& dictionary, const std::string& espeakProgram)
{
    GeneratedPronunciations out;
    if (words.empty())
        return out;
    const bool english = isEnglishPhoneSet(dictionary);
    if (english && !espeakProgram.empty()) {
        auto lines = speakToIpa(espeakProgram, words);
        // When espeak-ng's line count does not match, each word is spoken on its own; its lines
        // are joined by spaces, which map to no phone.
        if (lines.size() != words.size()) {
            // espeak-ng split or merged a sentence: ask word by word instead.
            lines.clear();
            for (const auto& w : words) {
                auto one = speakToIpa(espeakProgram, { w });
                std::string joined;
                for (const auto& l : one)
                    joined += (joined.empty() ? "" : " ") + l;
                lines.push_back(joined);
            }
        }
        for (size_t i = 0; i < words.size(); ++i) {
            auto phones = ipaToCmuPhones(lines[i]);
            if (allPhonesKnown(phones, dictionary)) {
                out.byWord[words[i]] = std::move(phones);
                ++out.fromSynthesizer;
            }
        }
    }
    for (const auto& w : words) {
        if (out.byWord.count(w))
            continue;
        std::vector<std::string> phones;
        const bool digitsOnly = std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        // A digits-only word is spelled from the first pronunciation of each digit word: "42"
        // becomes the phones of "four" followed by those of "two".
        if (digitsOnly) {
            // Digit by digit, from the dictionary's own number words.
            for (char c : w) {
                const auto it = dictionary.entries.find(kDigits[static_cast<size_t>(c - '0')]);
                // One digit without a dictionary entry drops the whole number.
                if (it == dictionary.entries.end()) {
                    phones.clear();
                    break;
                }
                phones.insert(phones.end(), it->second.front().begin(), it->second.front().end());
            }
        } else if (english) {
            // A dictionary that is not English gets no letter rules, so its other missing words
            // stay unpronounced.
            phones = lettersToCmuPhones(w);
        }
        if (allPhonesKnown(phones, dictionary)) {
            out.byWord[w] = std::move(phones);
            ++out.fromRules;
        }
    }
    return out;
}

// Counts unigrams from each sentence framed by <s> and </s>; <s> itself is never counted as a
// unigram, but </s> is. Bigrams and trigrams are counted both within each sentence and across the
// unframed stream of all sentences. Higher orders get absolute discounting and back-off weights,
// and the result is written as ARPA text.
std::string buildArpaTrigramModel(const std::vector<std::vector<std::string>>& sentences,
    const std::vector<std::string>& extraWords, double extraShare)
{
    using Bigram = std::pair<std::string, std::string>;
    using Trigram = std::tuple<std::string, std::string, std::string>;
    std::map<std::string, double> unigramCounts;
    std::map<Bigram, double> bigramCounts;
    std::map<Trigram, double> trigramCounts;
    auto countSequence = [&](const std::vector<std::string>& seq, bool unigrams) {
        for (size_t i = 0; i < seq.size(); ++i) {
            if (unigrams && seq[i] != "<s>")
                unigramCounts[seq[i]] += 1;
            if (i >= 1)
                bigramCounts[{ seq[i - 1], seq[i] }] += 1;
            if (i >= 2)
                trigramCounts[{ seq[i - 2], seq[i - 1], seq[i] }] += 1;
        }
    };
    // Each sentence on its own, and all of them as one stream, so that reading on from one
    // line into the next is as expected as starting a line.
    std::vector<std::string> stream;
    for (const auto& sentence : sentences) {
        if (sentence.empty())
            continue;
        std::vector<std::string> seq { "<s>" };
        seq.insert(seq.end(), sentence.begin(), sentence.end());
        seq.push_back("</s>");
        countSequence(seq, true);
        stream.insert(stream.end(), sentence.begin(), sentence.end());
    }
    // The joined stream adds cross-line pairs, such as the last word of one line followed by the
    // first of the next.
    countSequence(stream, false);

    std::set<std::string> extras;
    for (const auto& w : extraWords)
        if (!unigramCounts.count(w))
            extras.insert(w);
    // With no new extra words, share is 0 and the script words take all the unigram mass.
    const double share = extras.empty() ? 0.0 : extraShare;
    double total = 0;
    for (const auto& [w, c] : unigramCounts)
        total += c;
    std::map<std::string, double> unigram;
    for (const auto& [w, c] : unigramCounts)
        unigram[w] = (1 - share) * c / total;
    for (const auto& w : extras)
        unigram[w] = share / static_cast<double>(extras.size());

    std::map<std::string, double> historyCount2;
    for (const auto& [b, c] : bigramCounts)
        historyCount2[b.first] += c;
    std::map<Bigram, double> bigram;
    // A bigram seen 3 times after a history seen 4 times gets (3 - 0.5) / 4 = 0.625.
    for (const auto& [b, c] : bigramCounts)
        bigram[b] = (c - kDiscount) / historyCount2[b.first];
    std::map<std::string, double> backoff1;
    {
        std::map<std::string, std::pair<double, double>> sums; // seen bigram mass, their unigram mass
        for (const auto& [b, p] : bigram) {
            sums[b.first].first += p;
            sums[b.first].second += unigram.count(b.second) ? unigram[b.second] : 0;
        }
        for (const auto& [h, s] : sums)
            backoff1[h] = (1 - s.first) / std::max(1e-9, 1 - s.second);
    }
    // Used for trigram back-off: the seen bigram, or else the history's back-off weight times the
    // unigram (a weight of 1 when the history has none).
    auto bigramProbability = [&](const std::string& h, const std::string& w) {
        if (auto it = bigram.find({ h, w }); it != bigram.end())
            return it->second;
        const double alpha = backoff1.count(h) ? backoff1[h] : 1.0;
        return alpha * (unigram.count(w) ? unigram[w] : 0.0);
    };

    std::map<Bigram, double> historyCount3;
    for (const auto& [t, c] : trigramCounts)
        historyCount3[{ std::get<0>(t), std::get<1>(t) }] += c;
    std::map<Trigram, double> trigram;
    for (const auto& [t, c] : trigramCounts)
        trigram[t] = (c - kDiscount) / historyCount3[{ std::get<0>(t), std::get<1>(t) }];
    std::map<Bigram, double> backoff2;
    {
        std::map<Bigram, std::pair<double, double>> sums;
        for (const auto& [t, p] : trigram) {
            const Bigram h { std::get<0>(t), std::get<1>(t) };
            sums[h].first += p;
            // The mass of seen trigrams is compared with what their bigram continuations would
            // receive, so the weight redistributes only the leftover.
            sums[h].second += bigramProbability(std::get<1>(t), std::get<2>(t));
        }
        for (const auto& [h, s] : sums)
            backoff2[h] = (1 - s.first) / std::max(1e-9, 1 - s.second);
    }

    std::ostringstream arpa;
    arpa << "\\data\\\n";
    // The +1 counts <s>, which is written separately because it is never predicted.
    arpa << "ngram 1=" << unigram.size() + 1 << "\n";
    arpa << "ngram 2=" << bigram.size() << "\n";
    arpa << "ngram 3=" << trigram.size() << "\n\n\\1-grams:\n";
    // <s> gets the -99 floor as its probability but keeps its back-off weight, since sentences
    // start from it.
    arpa << "-99.0000 <s> " << formatLog(backoff1.count("<s>") ? backoff1["<s>"] : 1.0) << "\n";
    for (const auto& [w, p] : unigram) {
        arpa << formatLog(p) << ' ' << w;
        if (backoff1.count(w))
            arpa << ' ' << formatLog(backoff1[w]);
        arpa << "\n";
    }
    arpa << "\n\\2-grams:\n";
    for (const auto& [b, p] : bigram) {
        arpa << formatLog(p) << ' ' << b.first << ' ' << b.second;
        if (backoff2.count(b))
            arpa << ' ' << formatLog(backoff2[b]);
        arpa << "\n";
    }
    arpa << "\n\\3-grams:\n";
    // Trigrams are the highest order, so they carry no back-off weight.
    for (const auto& [t, p] : trigram)
        arpa << formatLog(p) << ' ' << std::get<0>(t) << ' ' << std::get<1>(t) << ' ' << std::get<2>(t) << "\n";
    arpa << "\n\\end\\\n";
    return arpa.str();
}

// Common words, the digit words and every script word: the words whose dictionary entries
// buildSphinxScriptModel and digit spelling look up.
std::set<std::string> dictionaryWordsFor(const RecognitionScript& script)
{
    std::set<std::string> words(kCommonWords.begin(), kCommonWords.end());
    words.insert(kDigits.begin(), kDigits.end());
    std::istringstream lines(script.text);
    std::string line;
    while (std::getline(lines, line))
        for (auto& word : recognizerWords(line))
            words.insert(std::move(word));
    return words;
}

// Each line of script.text becomes one sentence of words. The dictionary text holds every
// pronounceable script word, plus common words the dictionary knows, and the counts report where
// each pronunciation came from.
SphinxScriptModel buildSphinxScriptModel(
    const RecognitionScript& script, const PronunciationDictionary& dictionary, const std::string& espeakProgram)
{
    SphinxScriptModel model;
    std::vector<std::vector<std::string>> sentences;
    std::set<std::string> distinct;
    std::istringstream lines(script.text);
    std::string line;
    while (std::getline(lines, line)) {
        auto words = recognizerWords(line);
        distinct.insert(words.begin(), words.end());
        sentences.push_back(std::move(words));
    }
    // Counted over distinct words, so a word repeated across lines counts once.
    model.scriptWordCount = distinct.size();

    std::vector<std::string> missing;
    for (const auto& w : distinct)
        if (!dictionary.entries.count(w))
            missing.push_back(w);
    const auto generated = generatePronunciations(missing, dictionary, espeakProgram);
    model.synthesizedWordCount = generated.fromSynthesizer;
    model.ruleWordCount = generated.fromRules;

    std::ostringstream dict;
    std::set<std::string> pronounced;
    // Writes every dictionary alternate of w, or else its generated pronunciation. Returns false
    // when w has neither.
    auto addWord = [&](const std::string& w) {
        if (auto it = dictionary.entries.find(w); it != dictionary.entries.end()) {
            for (size_t i = 0; i < it->second.size(); ++i) {
                dict << w;
                if (i > 0)
                    dict << '(' << i + 1 << ')'; // the dictionary's spelling of alternates
                dict << ' ' << joinPhones(it->second[i]) << '\n';
            }
            return true;
        }
        if (auto it = generated.byWord.find(w); it != generated.byWord.end()) {
            dict << w << ' ' << joinPhones(it->second) << "\n";
            return true;
        }
        return false;
    };
    for (const auto& w : distinct) {
        if (addWord(w)) {
            pronounced.insert(w);
            // Only words found in the dictionary count here; generated ones are counted by source
            // above.
            if (dictionary.entries.count(w))
                ++model.dictionaryWordCount;
        } else {
            model.unpronounced.push_back(w);
        }
    }
    model.pronouncedWordCount = pronounced.size();

    std::vector<std::string> extras;
    // Common words not already in the script are added only when the dictionary has them; they
    // become the model's low-share extra unigrams.
    for (const char* w : kCommonWords)
        if (!pronounced.count(w) && dictionary.entries.count(w) && addWord(w))
            extras.emplace_back(w);
    // A word the recogniser cannot say cannot be in its model either.
    for (auto& sentence : sentences)
        std::erase_if(sentence, [&](const std::string& w) { return !pronounced.count(w); });
    std::erase_if(sentences, [](const auto& s) { return s.empty(); });
    model.vocabularySize = pronounced.size() + extras.size();
    model.dictionaryText = dict.str();
    // When no script word can be pronounced, arpaText stays empty, and SphinxDecoder::create
    // refuses such a model.
    if (!sentences.empty())
        model.arpaText = buildArpaTrigramModel(sentences, extras, kCommonWordShare);
    return model;
}

} // namespace tavilo
