#include "documents/PlainTextDecoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tavilo;

namespace {

struct DecodingCase {
    const char* name;
    std::string bytes;
    std::optional<std::string> text;
};

void PrintTo(const DecodingCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlainTextDecoding : public testing::TestWithParam<DecodingCase> { };

TEST_P(PlainTextDecoding, DecodesTheFirstEncodingThatGivesText)
{
    EXPECT_EQ(decodePlainText(GetParam().bytes), GetParam().text);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(Encodings, PlainTextDecoding,
    testing::Values(
        DecodingCase { "utf8", "Hello 你好\n", "Hello 你好\n" },
        DecodingCase { "utf8KeepsSpaceAroundIt", "  talk \n\n", "  talk \n\n" },
        DecodingCase { "utf8ByteOrderMarkStripped", "\xEF\xBB\xBFHi 你好", "Hi 你好" },
        DecodingCase { "utf16LittleEndian", "\xFF\xFEH\0i\0 \0`O}Y"s, "Hi 你好" },
        DecodingCase { "utf16BigEndianSurrogatePair", "\xFE\xFF\0A\xD8\x3D\xDE\x00"s, "A\xF0\x9F\x98\x80" },
        // Not UTF-16 after all: an odd length, or a lone surrogate, falls to Latin 1.
        DecodingCase { "utf16OddLengthIsLatin1", "\xFF\xFE" "A", "\xC3\xBF\xC3\xBE" "A" },
        DecodingCase { "utf16LoneSurrogateIsNotText", "\xFF\xFE\x00\xD8"s, std::nullopt },
        DecodingCase { "latin1", "caf\xE9 cr\xE8me", "caf\xC3\xA9 cr\xC3\xA8me" },
        DecodingCase { "overlongUtf8IsLatin1", "\xC0\xAF", "\xC3\x80\xC2\xAF" },
        DecodingCase { "encodedSurrogateIsLatin1", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80" },
        // Latin 1 reads these bytes as a no-break space and "next line", which are blank; Mac
        // OS Roman reads them as a dagger and an O with diaeresis.
        DecodingCase { "blankInLatin1IsMacRoman", "\xA0\x85", "\xE2\x80\xA0\xC3\x96" },
        DecodingCase { "empty", "", std::nullopt },
        DecodingCase { "blank", " \t\r\n\f\v", std::nullopt },
        // Blank as UTF-8, but Latin 1, which takes any byte, reads letters there.
        DecodingCase { "blankUnicodeSpacesAreLatin1", "\xE3\x80\x80\xC2\xA0", "\xC3\xA3\xC2\x80\xC2\x80\xC3\x82\xC2\xA0" },
        // Blank as UTF-16; read as Latin 1 it would hold NUL bytes, which no text file does.
        DecodingCase { "blankUtf16IsNotText", "\xFF\xFE \0\n\0"s, std::nullopt },
        DecodingCase { "binaryIsNotText", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, std::nullopt },
        DecodingCase { "tabsFormFeedAndEscapeAreText", "a\tb\fc\x1B[0m"s, "a\tb\fc\x1B[0m"s }),
    [](const testing::TestParamInfo<DecodingCase>& param) { return std::string(param.param.name); });

TEST(ToolOutputDecoding, IsUtf8ElseUtf16AndNeverLatin1)
{
    EXPECT_EQ(decodeToolOutput("\xEF\xBB\xBF" "Close\n"), "Close\n");
    EXPECT_EQ(decodeToolOutput("\xFF\xFE" "O\0K\0"s), "OK");
    EXPECT_EQ(decodeToolOutput("caf\xE9"), std::nullopt);
    EXPECT_EQ(decodeToolOutput("\n \n"), std::nullopt);
}

TEST(BlankText, TrimsWhiteSpaceAndLineBreaksAtBothEnds)
{
    EXPECT_EQ(trimmedDocumentText("\xE3\x80\x80 \n Page one\ttext \r\n\xC2\x85"), "Page one\ttext");
    EXPECT_EQ(trimmedDocumentText(" \n "), "");
    EXPECT_FALSE(isBlankDocumentText("\xE2\x80\x8B")); // a zero-width space is a format character, not a space
    EXPECT_FALSE(isBlankDocumentText("\xFF"));
}

} // namespace
