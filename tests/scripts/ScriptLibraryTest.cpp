/*
 * Exercises ScriptLibrary, which keeps a list of scripts under a preferences key as compact JSON,
 * newest first. Edits stamp items with the manual loop's clock, and they save only when the text
 * really changes. A restart through a store file brings the list back unchanged. Decoding is
 * all-or-nothing, and stored data that fails is copied aside under a second key, or under a
 * timestamped key if that one is taken. When the store has a last good copy, the list is restored
 * from it. Further tests cover localized item creation and wrap-around navigation between
 * neighbours.
 */
#include "FileContents.h"
#include "TempDir.h"
#include "base/ManualLoop.h"
#include "scripts/ScriptLibrary.h"
#include "strings/LocalizationManager.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tavilo;

namespace {

// The key that the library saves its JSON list under.
const char* const kKey = ScriptLibrary::kStorageKey;
// The key that holds a copy of stored data that could not be decoded.
const char* const kAsideKey = ScriptLibrary::kUnreadableKey;

class ScriptLibraryTest : public testing::Test {
protected:
    // Starts the clock at reference second 800000000, so the expected updatedAt values below are
    // this number plus whatever time the tests advance.
    ManualLoop m_loop { Date::fromReferenceSeconds(800000000.0) };
    PreferencesStore m_preferences;
    NotificationCenter m_notifications;

    // Returns an empty string when nothing is stored under the key.
    std::string stored() const { return stringFromBytes(m_preferences.readData(kKey).value_or(Bytes {})); }
};

} // namespace

TEST_F(ScriptLibraryTest, StartsEmptyAndWritesNothingUntilTheFirstChange)
{
    ScriptLibrary library(m_preferences, m_loop);
    EXPECT_TRUE(library.items().empty());
    EXPECT_FALSE(library.foundUnreadableData());
    // Constructing a library over an empty store writes nothing at all.
    EXPECT_FALSE(m_preferences.contains(kKey));
}

TEST_F(ScriptLibraryTest, AddPutsTheNewItemInFrontAndStoresCompactJson)
{
    ScriptLibrary library(m_preferences, m_loop);
    size_t deliveries = 0;
    // The observation must stay alive to keep receiving changes. Each add delivers exactly one
    // change.
    auto observation = library.items.observeChanges([&](const auto&) { ++deliveries; });

    const Uuid first = library.add("First", "one");
    // Makes the second item's stamp 800000010.5, which differs from the first item's 800000000.0.
    m_loop.advanceSeconds(10.5);
    const Uuid second = library.add("Second \"quoted\"", "two\nlines");

    ASSERT_EQ(library.items().size(), 2u);
    EXPECT_EQ(library.items()[0].id, second);
    EXPECT_EQ(library.items()[1].id, first);
    EXPECT_EQ(library.items()[0].updatedAt, Date::fromReferenceSeconds(800000010.5));
    EXPECT_EQ(deliveries, 2u);
    // The expected JSON has no spaces, keys in the order id, title, content, updatedAt, escaped
    // quotes and newlines, and whole-second dates written with ".0". The newest item comes first.
    EXPECT_EQ(stored(),
        "[{\"id\":\"" + second.toString() + "\",\"title\":\"Second \\\"quoted\\\"\",\"content\":\"two\\nlines\",\"updatedAt\":800000010.5},"
        "{\"id\":\"" + first.toString() + "\",\"title\":\"First\",\"content\":\"one\",\"updatedAt\":800000000.0}]");
}

TEST_F(ScriptLibraryTest, EditsStampAndSaveOnlyRealChanges)
{
    ScriptLibrary library(m_preferences, m_loop);
    const Uuid a = library.add("A", "alpha");
    const Uuid b = library.add("B", "beta");
    m_loop.advanceSeconds(5);

    // The same text again changes nothing and writes nothing.
    m_preferences.writeData(kKey, bytesFromString("marker"));
    // The store holds "marker", so any save would replace it. The same content, the same title,
    // and a title for an unknown id must all leave it in place.
    library.setContent("alpha", a);
    library.setTitle("A", a);
    library.setTitle("Z", Uuid::create());
    EXPECT_EQ(stored(), "marker");
    EXPECT_EQ(library.items()[1].updatedAt, Date::fromReferenceSeconds(800000000.0));

    // Five seconds have passed, so a real edit stamps 800000005.0. Item a stays at index 1, behind
    // b, which was added after it.
    library.setContent("alpha 2", a);
    EXPECT_EQ(library.content(a), "alpha 2");
    EXPECT_EQ(library.items()[1].updatedAt, Date::fromReferenceSeconds(800000005.0));
    EXPECT_EQ(library.items()[1].id, a) << "edits never move an item";
    EXPECT_NE(stored(), "marker");

    library.setTitle("B 2", b);
    EXPECT_EQ(library.title(b), "B 2");
    EXPECT_EQ(library.title(Uuid::create()), std::nullopt);
    EXPECT_EQ(library.content(Uuid::create()), std::nullopt);

    library.remove(b);
    EXPECT_FALSE(library.contains(b));
    EXPECT_TRUE(library.contains(a));
    // decode returns an optional list, and one item is left after the removal.
    EXPECT_EQ(ScriptLibrary::decode(*m_preferences.readData(kKey))->size(), 1u);
}

// The inner block ends the first store and library before a second store reads the same file.
// Chinese text, a non-ASCII mark and empty content must all come back equal.
TEST_F(ScriptLibraryTest, SurvivesARestartThroughTheStoreFile)
{
    TempDir dir;
    const auto file = dir.path() / "preferences.json";
    std::vector<ScriptItem> saved;
    {
        PreferencesStore preferences(file, nullptr);
        ScriptLibrary library(preferences, m_loop);
        library.add("标题", "正文 ✓\n第二行");
        m_loop.advanceSeconds(0.25);
        library.add("Second", "");
        saved = library.items();
    }
    PreferencesStore preferences(file, nullptr);
    ScriptLibrary library(preferences, m_loop);
    EXPECT_EQ(library.items(), saved);
}

TEST_F(ScriptLibraryTest, MalformedUtf8InATextStillSavesTheLibrary)
{
    ScriptLibrary library(m_preferences, m_loop);
    // The byte \xff cannot be encoded as it is. The save still succeeds, with U+FFFD in its place,
    // and the newest item is at index 0.
    library.add("ok", "fine");
    library.add("bad \xff title", "x");
    const auto decoded = ScriptLibrary::decode(*m_preferences.readData(kKey));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[0].title, "bad \uFFFD title");
}

// `name` becomes the generated test name. `decodes` is whether decode returns a value.
struct DecodeCase {
    const char* name;
    std::string json;
    bool decodes;
};

class ScriptLibraryDecodeTest : public testing::TestWithParam<DecodeCase> { };

TEST_P(ScriptLibraryDecodeTest, DecodesAllOrNothing)
{
    const auto decoded = ScriptLibrary::decode(bytesFromString(GetParam().json));
    EXPECT_EQ(decoded.has_value(), GetParam().decodes);
}

// A bare string literal, so it can be joined to brackets and other literals by adjacent-literal
// concatenation.
#define GOOD_ITEM R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"t","content":"c","updatedAt":1.5})"

// An extra key, a lower-case id and an integer date are accepted. Any bad element, even beside a
// good one, rejects the whole document.
INSTANTIATE_TEST_SUITE_P(Documents, ScriptLibraryDecodeTest,
    testing::Values(DecodeCase { "empty list", "[]", true },
        DecodeCase { "good", "[" GOOD_ITEM "]", true },
        DecodeCase { "lower-case id, whole-number date, extra key",
            R"([{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","title":"t","content":"c","updatedAt":2,"x":1}])", true },
        DecodeCase { "not JSON", "[{", false },
        DecodeCase { "empty data", "", false },
        DecodeCase { "an object, not a list", GOOD_ITEM, false },
        DecodeCase { "one item lacks updatedAt",
            "[" GOOD_ITEM R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E50","title":"t","content":"c"}])", false },
        DecodeCase { "id is not a UUID", R"([{"id":"nope","title":"t","content":"c","updatedAt":1}])", false },
        DecodeCase { "title is a number", R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":1,"content":"c","updatedAt":1}])", false },
        DecodeCase { "date is text", R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"t","content":"c","updatedAt":"1"}])", false },
        DecodeCase { "an element is not an object", "[" GOOD_ITEM ",3]", false }),
    [](const auto& paramInfo) {
        // gtest allows only letters, digits and underscores in parameter names, so each other
        // character becomes '_'. The cast to unsigned char keeps isalnum defined for bytes above
        // 127.
        std::string name;
        for (char c : std::string(paramInfo.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(ScriptLibraryTest, UnreadableDataIsKeptAsideAtOnce)
{
    // The second element lacks updatedAt, so the whole list fails to decode even though the first
    // element is good.
    const std::string broken = "[" GOOD_ITEM R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E50","title":"t","content":"c"}])";
    m_preferences.writeData(kKey, bytesFromString(broken));

    ScriptLibrary library(m_preferences, m_loop);
    EXPECT_TRUE(library.items().empty());
    EXPECT_TRUE(library.foundUnreadableData());
    EXPECT_TRUE(library.isMissingStoredItems());
    EXPECT_EQ(library.keptAsideKey(), kAsideKey);
    EXPECT_EQ(m_preferences.readData(kAsideKey), bytesFromString(broken));
    // A later launch finding the same damage keeps no second copy.
    ScriptLibrary relaunched(m_preferences, m_loop);
    EXPECT_EQ(relaunched.keptAsideKey(), kAsideKey);
    // No timestamped copy is made when the aside key already holds these same bytes.
    EXPECT_FALSE(m_preferences.contains(std::string(kAsideKey) + "-" + m_loop.currentDate().compactUtcStamp()));

    // The first save replaces the broken data with the new list.
    const Uuid id = library.add("New", "text");
    EXPECT_EQ(ScriptLibrary::decode(*m_preferences.readData(kKey))->front().id, id);
    // The aside key is overwritten here to show that a later save does not copy anything aside
    // again.
    m_preferences.writeData(kAsideKey, bytesFromString("later"));
    library.setContent("more text", id);
    EXPECT_EQ(m_preferences.readData(kAsideKey), bytesFromString("later"));
}

TEST_F(ScriptLibraryTest, ValuesThatDoNotDecodeAtAllAreKeptAsideAndTheLastGoodListLoaded)
{
    TempDir dir;
    const auto file = dir.path() / "preferences.json";
    std::vector<ScriptItem> three;
    {
        PreferencesStore store(file, nullptr);
        ScriptLibrary library(store, m_loop);
        for (const char* title : { "一", "two", "three" })
            library.add(title, std::string("text of ") + title);
        three = library.items();
    }
    // Creates a temporary store and confirms the load at once, so the file as it stands becomes
    // the last good copy.
    PreferencesStore(file, nullptr).confirmLoaded(); // a launch that read it whole
    // Each value is put in place of the saved list, and none of them decodes as one.
    for (const char* damaged : { R"({"data":"%%%"})", R"({"data":1})", "[1,2]", "null", R"("text")" }) {
        SCOPED_TRACE(damaged);
        std::string text = readFile(file);
        // Finds the key's line in the store file, which has one entry per line. It replaces
        // everything up to the newline and keeps a trailing comma so the file stays valid JSON.
        const auto at = text.find("\"scriptLibraryV1\": ");
        ASSERT_NE(at, std::string::npos);
        const auto end = text.find('\n', at);
        text.replace(at, end - at, std::string("\"scriptLibraryV1\": ") + damaged + (text[end - 1] == ',' ? "," : ""));
        std::ofstream(file, std::ios::trunc) << text;

        PreferencesStore store(file, nullptr);
        ScriptLibrary library(store, m_loop);
        // The three items come back from the last good copy, so no stored items count as missing.
        EXPECT_TRUE(library.restoredFromLastGoodCopy());
        EXPECT_FALSE(library.isMissingStoredItems());
        ASSERT_EQ(library.items().size(), 3u);
        EXPECT_EQ(library.items()[0].title, three[0].title);
        const std::string written = readFile(file);
        EXPECT_NE(written.find(std::string("\"scriptLibraryV1.unreadable\": ") + damaged), std::string::npos) << written;
        // The restored list is saved in place of the damaged one.
        PreferencesStore reread(file, nullptr);
        EXPECT_EQ(ScriptLibrary(reread, m_loop).items().size(), 3u);
        // Clears the aside key so that the next damaged value is written under the plain aside key
        // again, and not under a timestamped one.
        reread.remove(kAsideKey);
    }
}

TEST_F(ScriptLibraryTest, AnEarlierCopyKeptAsideIsNeverOverwritten)
{
    // An earlier incident already holds the aside key.
    m_preferences.writeData(kAsideKey, bytesFromString("first incident"));
    // A text value where bytes are expected, so it cannot be decoded.
    m_preferences.writeText(kKey, "second incident");
    ScriptLibrary library(m_preferences, m_loop);
    library.add("New", "");
    EXPECT_EQ(m_preferences.readData(kAsideKey), bytesFromString("first incident"));
    // The second copy goes under the aside key plus "-" plus the current date's compact UTC stamp.
    EXPECT_EQ(m_preferences.readText(std::string(kAsideKey) + "-" + m_loop.currentDate().compactUtcStamp()),
        "second incident");
}

TEST_F(ScriptLibraryTest, AStoredValueOfAnotherTypeIsKeptAsideToo)
{
    // A text value in place of a byte block also counts as unreadable, and the library starts
    // empty.
    m_preferences.writeText(kKey, "not a byte block");
    ScriptLibrary library(m_preferences, m_loop);
    EXPECT_TRUE(library.foundUnreadableData());
    library.add("New", "");
    EXPECT_EQ(m_preferences.readText(kAsideKey), "not a byte block");
    EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(ScriptLibraryTest, CreatesTheEditorsItemsInTheCurrentLanguage)
{
    LocalizationManager localization(m_preferences, m_notifications);
    ScriptLibrary library(m_preferences, m_loop);

    // Text of only white space and line breaks adds nothing and returns nullopt.
    EXPECT_EQ(library.addFromText(" \n\t\n", localization), std::nullopt);
    EXPECT_TRUE(library.items().empty());

    const auto fromText = library.addFromText("\n\n  第一行标题  \n正文", localization);
    ASSERT_TRUE(fromText);
    // The title comes from the text's first line, while the content is kept exactly as given,
    // leading breaks included.
    EXPECT_EQ(library.title(*fromText), "第一行标题");
    EXPECT_EQ(library.content(*fromText), "\n\n  第一行标题  \n正文");

    // Before any language is set here, the cue template gets the Chinese title that the check
    // expects.
    EXPECT_EQ(library.title(library.addCueTemplate(localization)), "随讲示例");
    localization.setLanguage(AppLanguage::en);
    const Uuid blank = library.addBlankScript(localization);
    EXPECT_EQ(library.title(blank), "Untitled script");
    EXPECT_EQ(library.content(blank), "");
}

struct NeighbourCase {
    // An empty `from` means no current item.
    std::optional<int> from; // index into A, B, C; -1 is an id the library does not hold
    ScriptDirection direction;
    int expected;
};

class NeighbourTest : public testing::TestWithParam<NeighbourCase> { };

TEST_P(NeighbourTest, WrapsRoundAtBothEnds)
{
    ManualLoop loop;
    PreferencesStore preferences;
    ScriptLibrary library(preferences, loop);
    // Each add goes in front, so the list reads A, B, C at indices 0, 1 and 2.
    library.add("C", "");
    library.add("B", "");
    library.add("A", "");
    const auto& items = library.items();
    const auto& c = GetParam();
    std::optional<Uuid> from;
    if (c.from)
        from = *c.from < 0 ? Uuid::create() : items[static_cast<size_t>(*c.from)].id;
    EXPECT_EQ(library.neighbour(from, c.direction), items[static_cast<size_t>(c.expected)].id);
}

// Forward from the last item wraps to the first, and backward from the first wraps to the last.
// With no current item, or one the library does not hold, forward gives the first item and
// backward the last.
INSTANTIATE_TEST_SUITE_P(ThreeItems, NeighbourTest,
    testing::Values(NeighbourCase { 2, ScriptDirection::forward, 0 }, NeighbourCase { 0, ScriptDirection::backward, 2 }, NeighbourCase { 0, ScriptDirection::forward, 1 },
        NeighbourCase { 1, ScriptDirection::backward, 0 }, NeighbourCase { std::nullopt, ScriptDirection::forward, 0 }, NeighbourCase { std::nullopt, ScriptDirection::backward, 2 },
        NeighbourCase { -1, ScriptDirection::forward, 0 }, NeighbourCase { -1, ScriptDirection::backward, 2 }));

TEST(Neighbour, OneItemIsItsOwnNeighbourAndNoItemsGiveNone)
{
    ManualLoop loop;
    PreferencesStore preferences;
    ScriptLibrary library(preferences, loop);
    // An empty library has no neighbour, whatever the starting id.
    EXPECT_EQ(library.neighbour(std::nullopt, ScriptDirection::forward), std::nullopt);
    EXPECT_EQ(library.neighbour(Uuid::create(), ScriptDirection::backward), std::nullopt);
    const Uuid only = library.add("Only", "");
    // A single item is its own neighbour in both directions.
    EXPECT_EQ(library.neighbour(only, ScriptDirection::forward), only);
    EXPECT_EQ(library.neighbour(only, ScriptDirection::backward), only);
}
