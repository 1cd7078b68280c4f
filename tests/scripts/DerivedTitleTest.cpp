/*
 * Checks that derivedTitle takes the first line after any leading line breaks, trims white space
 * of many kinds from both ends of it, and then cuts it to thirty user-perceived characters. A
 * first line that is blank gives the fallback text passed in, and later lines are never used in
 * its place. The tests also check isBlankText and the grapheme helpers that the cut relies on,
 * including how malformed UTF-8 turns into U+FFFD.
 */
#include "scripts/DerivedTitle.h"
#include "base/GraphemeText.h"

#include <gtest/gtest.h>

#include <string>

using namespace tavilo;

namespace {

// Joins `times` copies of `piece`, so repeated("ab", 3) is "ababab", and zero or a negative count
// gives an empty string.
std::string repeated(const std::string& piece, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

// The fallback passed to derivedTitle, and the value expected whenever no title is left after
// trimming.
const char* const kUntitled = "Untitled script";

} // namespace

struct TitleCase {
    std::string text;
    std::string expected;
};

class DerivedTitleTest : public testing::TestWithParam<TitleCase> { };

TEST_P(DerivedTitleTest, TakesTheFirstLineTrimmedAndCut)
{
    EXPECT_EQ(derivedTitle(GetParam().text, kUntitled), GetParam().expected);
}

// "   \nSecond line" gives the fallback, so a blank first line is not skipped. "word " × 20000
// gives six words with their trailing space: the 30-character cut comes after trimming, and
// nothing trims again after the cut.
INSTANTIATE_TEST_SUITE_P(Texts, DerivedTitleTest,
    testing::Values(TitleCase { "\n\n  第一行标题  \n正文", "第一行标题" },
        TitleCase { "\r\n\r\nTitle\r\nBody", "Title" },
        TitleCase { "\rOld Mac line\rnext", "Old Mac line" },
        TitleCase { "\v\f\u2028Separated\u2029next\u0085more", "Separated" },
        TitleCase { "\t\u3000Wide spaces\u00A0\u2003\t\nBody", "Wide spaces" },
        TitleCase { "Inner  spaces stay", "Inner  spaces stay" },
        TitleCase { repeated("a", 35), repeated("a", 30) },
        TitleCase { repeated("长", 31), repeated("长", 30) },
        // A family emoji (joined by zero-width joiners) and a letter with a combining accent
        // each count as one character.
        TitleCase { repeated("👨‍👩‍👧", 31), repeated("👨‍👩‍👧", 30) },
        TitleCase { repeated("e\u0301", 40) + "\nBody", repeated("e\u0301", 30) },
        TitleCase { repeated("x", 30), repeated("x", 30) },
        TitleCase { "   \nSecond line", kUntitled },
        TitleCase { "\n\n\t \u3000\n正文", kUntitled },
        TitleCase { "", kUntitled },
        // A script of one long paragraph, and a short title followed by a long run of spaces.
        TitleCase { repeated("word ", 20000), repeated("word ", 6) },
        TitleCase { "Title" + repeated(" ", 20000) + "\nBody", "Title" },
        TitleCase { "Bad \xff byte", "Bad \uFFFD byte" }));

// Unicode spaces and separators such as U+3000, U+2028 and U+00A0 count as blank, just as ASCII
// white space does.
TEST(DerivedTitle, BlankTextIsOnlyWhiteSpaceAndLineBreaks)
{
    EXPECT_TRUE(isBlankText(""));
    EXPECT_TRUE(isBlankText(" \t\r\n\u3000\u2028\u00A0"));
    EXPECT_FALSE(isBlankText("  a  "));
    EXPECT_FALSE(isBlankText("\n好\n"));
}

TEST(GraphemeText, CountsAndCutsUserPerceivedCharacters)
{
    // "a", "👍🏽" (with its skin-tone modifier), "é" plus a combining acute, and "中" are four
    // graphemes.
    EXPECT_EQ(graphemeCount("a👍🏽é\u0301中"), 4u);
    EXPECT_EQ(graphemePrefix("a👍🏽中文", 2), "a👍🏽");
    EXPECT_EQ(graphemePrefix("ab", 5), "ab");
    // The literal is split because a hex escape would otherwise take the following "b" as a digit.
    // The lone lead byte \xc3 becomes one U+FFFD, which counts as the second character.
    EXPECT_EQ(graphemePrefix("a\xc3" "b", 2), "a\uFFFD");
    EXPECT_EQ(graphemeCount(""), 0u);
}
