// Runs one fuzz target's entry point over its seeds and a few thousand random and mutated
// inputs, so the ordinary test run exercises every target without libFuzzer. A crash, a
// sanitizer report or a failed TAVILO_FUZZ_CHECK fails the test. The inputs come from a fixed
// random seed, printed at the start, so a failure repeats; TAVILO_FUZZ_SEED in the
// environment picks another.
#include "base/Hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kMaxInputSize = 4096;

Bytes readFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::vector<Bytes> readSeeds()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TAVILO_FUZZ_SEEDS)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Bytes> seeds;
    for (const auto& file : files)
        seeds.push_back(readFile(file));
    return seeds;
}

// The quoted words of a libFuzzer dictionary (name="word" or "word" per line, with \\, \"
// and \xNN escapes; # starts a comment).
std::vector<Bytes> readDictionary(const std::string& file)
{
    std::vector<Bytes> words;
    if (file.empty())
        return words;
    std::ifstream stream(file);
    std::string line;
    while (std::getline(stream, line)) {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (line.empty() || line.front() == '#' || open == std::string::npos || close <= open)
            continue;
        Bytes word;
        for (size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                if (line[i + 1] == 'x' && i + 3 < close && tavilo::hexDigitValue(line[i + 2]) >= 0 && tavilo::hexDigitValue(line[i + 3]) >= 0) {
                    word.push_back(static_cast<uint8_t>(tavilo::hexDigitValue(line[i + 2]) * 16 + tavilo::hexDigitValue(line[i + 3])));
                    i += 3;
                } else {
                    word.push_back(static_cast<uint8_t>(line[++i]));
                }
            } else {
                word.push_back(static_cast<uint8_t>(line[i]));
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Hands the input to the target in a heap block of exactly its size, so the address
// sanitizer sees a read past its end.
int runTarget(const Bytes& input)
{
    const auto block = std::make_unique<uint8_t[]>(std::max<size_t>(input.size(), 1));
    std::copy(input.begin(), input.end(), block.get());
    return LLVMFuzzerTestOneInput(block.get(), input.size());
}

class Mutator {
public:
    Mutator(uint64_t seed, const std::vector<Bytes>& seeds, const std::vector<Bytes>& dictionary)
        : m_random(seed)
        , m_seeds(seeds)
        , m_dictionary(dictionary)
    {
    }

    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

    // Bytes of no particular form, drawn mostly from the characters of structured text.
    Bytes randomInput()
    {
        static constexpr std::string_view kText = "{}[]\":,.-+0123456789eEtrufalsn \\/uvx\n";
        Bytes input(below(257));
        const bool text = below(2) == 0;
        for (uint8_t& byte : input)
            byte = text ? static_cast<uint8_t>(kText[below(kText.size())]) : static_cast<uint8_t>(below(256));
        return input;
    }

    // A seed changed by one to six edits.
    Bytes mutatedSeed()
    {
        Bytes input = m_seeds[below(m_seeds.size())];
        const size_t edits = 1 + below(6);
        for (size_t i = 0; i < edits; ++i)
            edit(input);
        if (input.size() > kMaxInputSize)
            input.resize(kMaxInputSize);
        return input;
    }

private:
    void edit(Bytes& input)
    {
        const size_t at = below(input.size() + 1);
        switch (below(8)) {
        case 0: // flip one bit
            if (!input.empty())
                input[below(input.size())] ^= static_cast<uint8_t>(1u << below(8));
            break;
        case 1: // replace one byte
            if (!input.empty())
                input[below(input.size())] = static_cast<uint8_t>(below(256));
            break;
        case 2: // insert one byte
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(below(256)));
            break;
        case 3: { // erase a run
            const size_t length = below(input.size() - std::min(at, input.size()) + 1);
            input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                input.begin() + static_cast<std::ptrdiff_t>(at + length));
            break;
        }
        case 4: { // repeat a run
            if (input.empty())
                break;
            const size_t start = below(input.size());
            const size_t length = 1 + below(std::min<size_t>(input.size() - start, 64));
            const Bytes run(input.begin() + static_cast<std::ptrdiff_t>(start),
                input.begin() + static_cast<std::ptrdiff_t>(start + length));
            const size_t times = 1 + below(8);
            for (size_t i = 0; i < times; ++i)
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(start), run.begin(), run.end());
            break;
        }
        case 5: // insert a dictionary word
            if (!m_dictionary.empty()) {
                const Bytes& word = m_dictionary[below(m_dictionary.size())];
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), word.begin(), word.end());
            }
            break;
        case 6: { // splice: this input's head, another seed's tail
            const Bytes& other = m_seeds[below(m_seeds.size())];
            const size_t from = below(other.size() + 1);
            input.resize(at);
            input.insert(input.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            break;
        }
        default: // cut the end off
            input.resize(at);
            break;
        }
    }

    std::mt19937_64 m_random;
    const std::vector<Bytes>& m_seeds;
    const std::vector<Bytes>& m_dictionary;
};

uint64_t randomSeed()
{
    if (const char* text = std::getenv("TAVILO_FUZZ_SEED"))
        return std::strtoull(text, nullptr, 10);
    return 20261213;
}

} // namespace

TEST(FuzzSmoke, EverySeedRuns)
{
    const auto seeds = readSeeds();
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << TAVILO_FUZZ_SEEDS;
    for (const Bytes& seed : seeds)
        EXPECT_EQ(runTarget(seed), 0);
    EXPECT_EQ(runTarget({}), 0);
}

TEST(FuzzSmoke, RandomAndMutatedInputsRun)
{
    const auto seeds = readSeeds();
    ASSERT_FALSE(seeds.empty());
    const auto dictionary = readDictionary(TAVILO_FUZZ_DICT);
    const uint64_t seed = randomSeed();
    std::printf("TAVILO_FUZZ_SEED=%llu\n", static_cast<unsigned long long>(seed));
    Mutator mutator(seed, seeds, dictionary);
    for (int run = 0; run < TAVILO_FUZZ_RUNS; ++run) {
        // One input in four of no form at all, the rest near the seeds.
        const Bytes input = run % 4 == 0 ? mutator.randomInput() : mutator.mutatedSeed();
        ASSERT_EQ(runTarget(input), 0) << "run " << run;
    }
}
