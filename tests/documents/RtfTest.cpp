/*
 * Tests readRtf, which returns the body text of RTF as UTF-8, or nullopt for input that is not
 * RTF. It also tests rtfFromText, which writes text as RTF. The parameterised cases cover code
 * pages, font character sets, Unicode escapes with their fallback counts, skipped destinations,
 * field results, table cells, binary data and truncated input. Fixture files check real output
 * from other programs, a depth test bounds nesting and time, and round trips and a pandoc run
 * check that written RTF reads back.
 */
#include "documents/RtfReader.h"
#include "documents/RtfWriter.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace tavilo;
using namespace std::string_literals;

namespace {

// Reads the fixture as raw bytes. A file that cannot be opened gives an empty string, which
// ReadsTheirText rejects before comparing.
std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(TAVILO_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// A text of nullopt means that readRtf must refuse the input as not RTF.
struct RtfCase {
    const char* name;
    std::string rtf;
    std::optional<std::string> text;
};

// Makes gtest print only the case name on failure, not the whole RTF.
void PrintTo(const RtfCase& c, std::ostream* os)
{
    *os << c.name;
}

class RtfReading : public testing::TestWithParam<RtfCase> { };

TEST_P(RtfReading, GivesTheBodyText)
{
    EXPECT_EQ(readRtf(GetParam().rtf), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Documents, RtfReading,
    testing::Values(
        RtfCase { "paragraphsAsLines", R"({\rtf1\ansi Hello\par World\par})", "Hello\nWorld\n" },
        RtfCase { "codePage1252", R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'93quoted\'94})", "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D" },
        RtfCase { "codePage936", R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'ce\'c4\par})", "中文\n" },
        RtfCase { "codePage950", R"({\rtf1\ansi\ansicpg950 \'a4\'a4\'a4\'e5})", "中文" },
        // Word writes Chinese in a font whose character set names the code page.
        RtfCase { "fontCharset",
            R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset134 SimSun;}}caf\'e9 {\f1 \'d6\'d0\'ce\'c4} \'e9})",
            "caf\xC3\xA9 中文 \xC3\xA9" },
        RtfCase { "unicodeWithFallback", R"({\rtf1\ansi\uc1\u20013?\u25991?!})", "中文!" },
        RtfCase { "unicodeWithDoubleByteFallback", R"({\rtf1\ansi\ansicpg936\uc2\u20013\'d6\'d0\u25991\'ce\'c4!})", "中文!" },
        RtfCase { "unicodeWithoutFallback", R"({\rtf1\uc0\u20013\u25991 x})", "中文x" },
        RtfCase { "fallbackCountIsPerGroup", R"({\rtf1{\uc2\u20013 ab}\u25991 ?x})", "中文x" },
        RtfCase { "negativeUnitsAndSurrogatePair", R"({\rtf1\u-10179?\u-8704? \u-3913?})", "\xF0\x9F\x98\x80 \xEF\x82\xB7" },
        RtfCase { "loneSurrogatesReplaced", R"({\rtf1 \u-10179?b\u-10179?})", "\xEF\xBF\xBD" "b\xEF\xBF\xBD" },
        RtfCase { "tablesAndInfoLeftOut",
            R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}})"
            R"({\*\generator G;}{\pict\wmetafile8 0102}{\header H}{\footer F}Body{\footnote N}{\annotation C}.})",
            "Body." },
        RtfCase { "fieldResultKept", R"({\rtf1 See {\field{\*\fldinst{HYPERLINK "https://example.org"}}{\fldrslt{the link}}} and {\field{\fldinst PAGE}{\fldrslt 3}}})",
            "See the link and 3" },
        RtfCase { "nestedOptionalDestination", R"({\rtf1 a{\*\unknown{\b hidden{\i deeper\par}}}b})", "ab" },
        RtfCase { "breaksTabsAndSymbols", R"({\rtf1 a\tab b\line c\par \{x\} \\ d\~e\emdash f\-g})",
            "a\tb\nc\n{x} \\ d\xC2\xA0" "e\xE2\x80\x94" "fg" },
        RtfCase { "tableCellsSeparated", R"({\rtf1 \trowd\cellx1\cellx2 A\cell B\par\cell\row \trowd\cellx1\cellx2 C\cell\cell\row})", "A\tB\nC\t\n" },
        RtfCase { "binaryDataSkipped", "{\\rtf1 a{\\pict\\bin4 {}}{}c}", "ac" },
        RtfCase { "escapedLineBreakIsParagraph", "{\\rtf1 a\\\nb\r\nc}", "a\nbc" },
        RtfCase { "whatFollowsTheDocumentIgnored", R"({\rtf1 a}{\rtf1 b})", "a" },
        RtfCase { "cutShortKeepsItsText", R"(  {\rtf1 a\par b)", "a\nb" },
        RtfCase { "notRtf", "Hello {\\rtf1}", std::nullopt }),
    [](const testing::TestParamInfo<RtfCase>& param) { return std::string(param.param.name); });

// The fixture's file name and the exact text expected from it.
struct FixtureCase {
    const char* file;
    std::string text;
};

class RtfByOtherPrograms : public testing::TestWithParam<FixtureCase> { };

TEST_P(RtfByOtherPrograms, ReadsTheirText)
{
    const std::string rtf = readFixture(GetParam().file);
    // Catches a missing or empty fixture, which would otherwise show up as a puzzling mismatch.
    ASSERT_FALSE(rtf.empty()) << GetParam().file;
    EXPECT_EQ(readRtf(rtf), GetParam().text);
}

// Table rows come out as tab-separated cells on one line each, and the document ends with an empty
// paragraph, hence the final newline.
const std::string kTalkText = "Opening\n"
                              "Good evening, everyone.\n"
                              "This line follows a break.\n"
                              "大家好，欢迎来到今天的演讲。\n"
                              "第二行在换行之后。\n"
                              "Speaker\t主题\n"
                              "Ada\t开场\n"
                              "Grace\tClosing\n"
                              "\n";

// Two fixtures from different programs must yield the same text.
INSTANTIATE_TEST_SUITE_P(Fixtures, RtfByOtherPrograms,
    testing::Values(FixtureCase { "pandoc-talk.rtf", kTalkText }, FixtureCase { "libreoffice-talk.rtf", kTalkText },
        FixtureCase { "libreoffice-tabs.rtf", "Cue\tTime\tLine\n开场\t0:30\t大家好\nClose\t1:00\tThank you – “goodbye”.\n" }));

TEST(RtfReading, RefusesNestingDeeperThanItsBoundQuickly)
{
    // The outer \rtf1 group plus kMaxRtfGroupDepth - 1 more opens reach the bound exactly, and the
    // matching closes balance them, so this input is still read.
    const std::string atTheBound = "{\\rtf1" + std::string(kMaxRtfGroupDepth - 1, '{') + "x" + std::string(kMaxRtfGroupDepth, '}');
    EXPECT_EQ(readRtf(atTheBound), "x");

    // Twenty million opens lie far past the bound. The reader must refuse them, and the
    // elapsed-time check below holds the refusal to under one second.
    const std::string bomb = "{\\rtf1 " + std::string(20'000'000, '{');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readRtf(bomb), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(RtfWriting, EscapesAndWritesEveryOtherCharacterAsUnicode)
{
    EXPECT_EQ(rtfFromText("Hi {you} \\ é\t你\n😀\r\nend"),
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}\n"
        "\\pard\\plain\\f0\\fs24 Hi \\{you\\} \\\\ \\u233\\'3f\\tab \\u20320\\'3f\\par\n"
        "\\u-10179\\'3f\\u-8704\\'3f\\par\n"
        "end}\n");
}

class RtfRoundTrip : public testing::TestWithParam<std::string> { };

TEST_P(RtfRoundTrip, ReadsBackWhatItWrote)
{
    // Whatever rtfFromText writes must read back byte for byte.
    EXPECT_EQ(readRtf(rtfFromText(GetParam())), GetParam());
}

// The last text relies on the s suffix, so its embedded NUL and the characters after it are part
// of the string.
INSTANTIATE_TEST_SUITE_P(Texts, RtfRoundTrip,
    testing::Values("Good evening, everyone.\nThank you for coming.\n"s,
        "大家好，欢迎来到今天的演讲。\n第二行：谢谢！\n"s,
        "# Opening [2:00]\n\n\tIndented {braces} and \\backslash\\u123 words\n\n\nThe end – “quoted” 😀"s,
        "Control \x01 and \x7F characters\0 kept"s));

// The RTF that pandoc reads from ours, as plain text: its lines that are not blank.
std::vector<std::string> linesPandocReads(const std::string& rtf)
{
    TempDir folder;
    const auto file = folder.path() / "ours.rtf";
    std::ofstream(file, std::ios::binary) << rtf;
    // The path is put in single quotes for the shell, and 2>&1 puts pandoc's errors into the
    // output, so a failure message shows them.
    FILE* pipe = ::popen(("pandoc -f rtf -t plain --wrap=none '" + file.string() + "' 2>&1").c_str(), "r");
    // If popen fails, the empty vector makes the comparison in the caller fail.
    if (!pipe)
        return {};
    std::string output;
    std::array<char, 4096> buffer;
    // Reads until fread returns 0, at end of output or on error.
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    // A nonzero status records a failure, but the output is still parsed so that the comparison
    // shows what pandoc printed.
    if (::pclose(pipe) != 0)
        ADD_FAILURE() << "pandoc failed: " << output;
    std::vector<std::string> lines;
    std::istringstream stream(output);
    // Blank lines are dropped, because pandoc separates paragraphs with them.
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

TEST(RtfWriting, PandocReadsTheSameText)
{
    // A missing pandoc fails this test rather than skipping it.
    ASSERT_EQ(std::system("command -v pandoc >/dev/null 2>&1"), 0)
        << "pandoc is not installed; it reads our RTF as another program would (tools/ensure-packages.sh test installs it)";
    // pandoc joins the paragraphs with blank lines and cannot read characters beyond the
    // Basic Multilingual Plane from RTF, so the text has neither.
    const std::vector<std::string> lines = { "Good evening, everyone.", "大家好，欢迎来到今天的演讲。",
        "Braces {like these} and a back\\slash.", "“Quoted” – café, naïve, 東京." };
    // Each line becomes its own paragraph in the RTF.
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    EXPECT_EQ(linesPandocReads(rtfFromText(text)), lines);
}

} // namespace
