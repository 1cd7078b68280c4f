/*
 * Checks the app's string table: the LK keys' order and raw names, that the shipped table has a
 * non-empty Chinese and English text for every key with matching placeholders and no Mac chord
 * symbols, the exact texts listed in ExpectedTexts.h, the Linux chords in hint texts, and how
 * text() falls back when a cell is missing. The fallback cases build a small table of their own,
 * so missing cells can be tested without changing the shipped one.
 */
#include "ExpectedTexts.h"
#include "strings/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavilo;

namespace {

// The "%@" and "%d" placeholders of a text, in order.
std::vector<std::string> placeholders(const std::string& text)
{
    std::vector<std::string> found;
    // A placeholder needs two bytes, so the scan stops one byte short of the end and a trailing
    // '%' is never reported.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (text[i + 1] == '@' || text[i + 1] == 'd')
            found.push_back(text.substr(i, 2));
        // Skips the byte after every '%', so "%%d" yields nothing: at i=0 the pair "%%" is
        // consumed, and the 'd' at i=2 has no following byte to check.
        ++i;
    }
    return found;
}

} // namespace

TEST(StringTable, KeysAreDeclaredInOrderWithTheirNamesAsRawValues)
{
    const auto keys = allLKKeys();
    ASSERT_EQ(keys.size(), std::size(kExpectedKeyOrder));
    EXPECT_EQ(kLKCount, 277u);
    for (size_t i = 0; i < keys.size(); ++i) {
        // The enum's underlying value must equal the key's position in allLKKeys(), i.e. keys are
        // numbered from zero without gaps.
        EXPECT_EQ(static_cast<size_t>(keys[i]), i);
        EXPECT_EQ(rawValue(keys[i]), kExpectedKeyOrder[i]);
        // Name to key must round-trip for every key, not only key to name.
        EXPECT_EQ(lkFromRawValue(kExpectedKeyOrder[i]), keys[i]);
    }
    // An unknown name gives no key rather than some default key.
    EXPECT_EQ(lkFromRawValue("noSuchKey"), std::nullopt);
}

TEST(StringTable, EveryKeyHasBothTextsWithTheSamePlaceholders)
{
    const StringTable& table = StringTable::shipped();
    for (LK key : allLKKeys()) {
        SCOPED_TRACE(std::string(rawValue(key)));
        const auto& zh = table.entry(key, AppLanguage::zhHans);
        const auto& en = table.entry(key, AppLanguage::en);
        ASSERT_TRUE(zh.has_value());
        ASSERT_TRUE(en.has_value());
        EXPECT_FALSE(zh->empty());
        EXPECT_FALSE(en->empty());
        // Order matters: "%@ has %d" and "%d of %@" compare unequal, so a translation may not
        // reorder its placeholders.
        EXPECT_EQ(placeholders(*zh), placeholders(*en));
        // Chords are shown in their Linux form only.
        for (const std::string* text : { &*zh, &*en }) {
            // Searches the UTF-8 bytes of the command and option symbols anywhere in the text.
            EXPECT_EQ(text->find("⌘"), std::string::npos) << *text;
            EXPECT_EQ(text->find("⌥"), std::string::npos) << *text;
        }
    }
}

TEST(StringTable, FixedTextsReadExactly)
{
    const StringTable& table = StringTable::shipped();
    for (const ExpectedText& expected : kExpectedTexts) {
        SCOPED_TRACE(std::string(rawValue(expected.key)));
        // Uses text(), so this compares the resolved string that users see, not the raw cell.
        EXPECT_EQ(table.text(expected.key, AppLanguage::zhHans), expected.zhHans);
        EXPECT_EQ(table.text(expected.key, AppLanguage::en), expected.en);
    }
}

struct ChordCase {
    LK key;
    const char* chord;
};

class ChordTextTest : public testing::TestWithParam<ChordCase> { };

TEST_P(ChordTextTest, ShowsTheLinuxChordInBothLanguages)
{
    const auto& c = GetParam();
    for (AppLanguage language : kAllAppLanguages)
        EXPECT_NE(StringTable::shipped().text(c.key, language).find(c.chord), std::string::npos)
            << rawValue(c.key) << " " << rawValue(language);
}

// "Ctrl+Alt " is matched with its trailing space, so this hint must show the two keys followed by
// a space.
INSTANTIATE_TEST_SUITE_P(Hints, ChordTextTest,
    testing::Values(ChordCase { LK::cueEnterHint, "Ctrl+Alt+G" }, ChordCase { LK::cueOverviewHint, "Ctrl+Alt+L" },
        ChordCase { LK::handsFreeHint, "Ctrl+Alt " }));

struct LookupCase {
    LK key;
    AppLanguage language;
    const char* expected;
};

class LookupFallbackTest : public testing::TestWithParam<LookupCase> {
protected:
    // menuJumpBack has no row at all.
    const StringTable m_table { {
        { LK::menuStart, "开始", "Start" },
        { LK::menuPause, std::nullopt, "Pause" },
        { LK::editCut, "剪切", std::nullopt },
        { LK::menuQuit, std::nullopt, std::nullopt },
    } };
};

TEST_P(LookupFallbackTest, FallsBackToEnglishThenToTheKeyName)
{
    const auto& c = GetParam();
    EXPECT_EQ(m_table.text(c.key, c.language), c.expected);
}

// menuPause in Chinese has no Chinese cell and gives the English "Pause"; editCut in English gives
// the key name, not the Chinese, so fallback goes only toward English; menuQuit with both cells
// empty and menuJumpBack with no row both give the raw name.
INSTANTIATE_TEST_SUITE_P(Rows, LookupFallbackTest,
    testing::Values(LookupCase { LK::menuStart, AppLanguage::zhHans, "开始" },
        LookupCase { LK::menuStart, AppLanguage::en, "Start" },
        LookupCase { LK::menuPause, AppLanguage::zhHans, "Pause" },
        LookupCase { LK::editCut, AppLanguage::zhHans, "剪切" },
        LookupCase { LK::editCut, AppLanguage::en, "editCut" },
        LookupCase { LK::menuQuit, AppLanguage::zhHans, "menuQuit" },
        LookupCase { LK::menuJumpBack, AppLanguage::zhHans, "menuJumpBack" },
        LookupCase { LK::menuJumpBack, AppLanguage::en, "menuJumpBack" }));
