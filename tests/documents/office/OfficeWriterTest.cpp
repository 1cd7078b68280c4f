// Our DOCX and ODT packages: read back by our readers, by pandoc and by LibreOffice, and
// written to the disk atomically.
#include "documents/office/OfficeDocuments.h"
#include "documents/office/ZipArchive.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tavilo;
namespace fs = std::filesystem;

namespace {

// One round-trip case. `name` labels the case in test names and output, `text` is written, and
// `readBack` is what the reader must return. The two differ only where line ends are normalised,
// control characters are dropped or invalid UTF-8 is replaced.
struct RoundTrip {
    const char* name;
    std::string text;
    std::string readBack;
};

// gtest finds PrintTo through argument-dependent lookup in this namespace, so failures show the
// case's short name instead of a byte dump of the struct.
void PrintTo(const RoundTrip& trip, std::ostream* out)
{
    *out << trip.name;
}

// The parameter is a case and an extension. The Combine below runs each of the 7 cases once for
// "docx" and once for "odt", which makes 14 tests.
class OfficeRoundTrip : public testing::TestWithParam<std::tuple<RoundTrip, const char*>> { };

TEST_P(OfficeRoundTrip, ReadsBackTheSameText)
{
    const auto& [trip, extension] = GetParam();
    // The package is built and read in memory, so this checks writer and reader without touching
    // the disk.
    const auto bytes = officeDocumentBytes(trip.text, extension);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(readOfficeDocumentBytes(*bytes, extension), trip.readBack);
}

// In "a\r\nb\rc" a CRLF pair counts as one break and a lone CR as another, which gives "a\nb\nc".
// The length 14 keeps the embedded NUL that a C-string constructor would stop at; dropping \a and
// \0 leaves "bell and nul". For "\xE4\xB8", a cut-off three-byte sequence, the case expects one
// U+FFFD per byte.
INSTANTIATE_TEST_SUITE_P(Texts, OfficeRoundTrip,
    testing::Combine(testing::Values(RoundTrip { "OneLine", "Hello, world.", "Hello, world." },
                         RoundTrip { "BlankLinesAndAFinalLineBreak", "one\n\nthree\n", "one\n\nthree\n" },
                         RoundTrip { "TabsAndRunsOfSpaces", "  lead\tand  two   three \t tail  ", "  lead\tand  two   three \t tail  " },
                         RoundTrip { "ChineseAndMarkupCharacters", "演讲稿 <b>&amp;\"'</b> ]]>", "演讲稿 <b>&amp;\"'</b> ]]>" },
                         RoundTrip { "WindowsAndOldMacLineEnds", "a\r\nb\rc", "a\nb\nc" },
                         RoundTrip { "ControlCharactersLeftOut", std::string("bell\a and\0 nul", 14), "bell and nul" },
                         RoundTrip { "InvalidUtf8Replaced", "bad \xFF byte \xE4\xB8", "bad \uFFFD byte \uFFFD\uFFFD" }),
        testing::Values("docx", "odt")),
    [](const testing::TestParamInfo<std::tuple<RoundTrip, const char*>>& caseInfo) {
        // Names come out as, for example, "OneLine_docx", using only the letters, digits and
        // underscores that gtest allows.
        return std::string(std::get<0>(caseInfo.param).name) + "_" + std::get<1>(caseInfo.param);
    });

TEST(OfficeWriter, OtherExtensionsAreRefused)
{
    // An unknown extension gives no bytes. The file writer fails without creating anything in the
    // folder, not even a temporary.
    EXPECT_EQ(officeDocumentBytes("x", "pdf"), std::nullopt);
    TempDir dir;
    EXPECT_FALSE(writeOfficeDocument("x", dir.path() / "talk.rtf", "rtf"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

std::string readAll(const fs::path& file)
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// OpenDocument asks for the media type as the first entry, stored, with no extra field, so
// that it stands at byte 38 of the file.
TEST(OfficeWriter, OdtStartsWithItsMediaTypeUncompressed)
{
    const auto bytes = officeDocumentBytes("x", "odt");
    ASSERT_TRUE(bytes.has_value());
    const std::string mediaType = "application/vnd.oasis.opendocument.text";
    // The local file header takes 30 bytes, and the 8-byte name "mimetype" follows it, so the
    // media type starts at 30 + 8 = 38.
    ASSERT_GT(bytes->size(), 38 + mediaType.size());
    EXPECT_EQ(bytes->substr(0, 4), "PK\x03\x04");
    // Offsets 8 and 28 of a ZIP local header hold the compression method and the extra field
    // length; both must be zero.
    EXPECT_EQ(bytes->substr(8, 2), std::string("\0\0", 2)) << "compression method: stored";
    EXPECT_EQ(bytes->substr(28, 2), std::string("\0\0", 2)) << "extra field length";
    EXPECT_EQ(bytes->substr(30, 8), "mimetype");
    EXPECT_EQ(bytes->substr(38, mediaType.size()), mediaType);
}

TEST(OfficeWriter, ReplacesAtomicallyKeepsPermissionsLeavesNothingBehind)
{
    TempDir dir;
    TempDir temporaries;
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    // Any temporary the writer creates under TMPDIR then lands in a folder of its own, which the
    // emptiness check at the end can see.
    setenv("TMPDIR", temporaries.path().c_str(), 1);

    const fs::path destination = dir.path() / "talk.docx";
    {
        std::ofstream(destination) << "old contents";
    }
    // Mode 0640 is not a default, so the check below shows that replacing the file kept its
    // permissions.
    fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(writeOfficeDocument("new text", destination, "docx"));
    EXPECT_EQ(readOfficeDocument(destination, "docx"), "new text");
    // Masking with perms::all compares only the permission bits.
    EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A destination that does not exist yet must be written too.
    ASSERT_TRUE(writeOfficeDocument("other text", dir.path() / "new.odt", "odt"));
    EXPECT_EQ(readOfficeDocument(dir.path() / "new.odt", "odt"), "other text");

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Exactly the two documents remain, so no temporary sibling was left beside them.
    EXPECT_EQ(names, (std::vector<std::string> { "new.odt", "talk.docx" }));
    EXPECT_TRUE(fs::is_empty(temporaries.path()));

    if (previous)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(OfficeWriter, AFailedWriteLeavesWhatWasThere)
{
    TempDir dir;
    // A folder where the document should go cannot be replaced by it.
    const fs::path folder = dir.path() / "talk.odt";
    // The destination is a non-empty directory, which the document cannot replace.
    fs::create_directory(folder);
    {
        std::ofstream(folder / "inside.txt") << "kept";
    }
    EXPECT_FALSE(writeOfficeDocument("text", folder, "odt"));
    EXPECT_EQ(readAll(folder / "inside.txt"), "kept");
    // A destination below a file cannot be made at all.
    {
        std::ofstream(dir.path() / "file") << "x";
    }
    // The destination's parent is a regular file, so nothing can be created there.
    EXPECT_FALSE(writeOfficeDocument("text", dir.path() / "file" / "talk.docx", "docx"));

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only what the test itself made remains: no temporary and no partial file.
    EXPECT_EQ(names, (std::vector<std::string> { "file", "talk.odt" }));
}

bool onPath(const std::string& program)
{
    // `command -v` exits with 0 when the program is found; its output is thrown away.
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command.
std::string run(const std::string& command)
{
    std::string output;
    // popen runs the command through the shell. An empty string comes back if that fails, and the
    // status from pclose is not looked at.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// The lines that have words, with each run of white space as one space: pandoc's plain text
// reflows white space and separates paragraphs by blank lines.
std::vector<std::string> wordsByLine(const std::string& text)
{
    // For example, "\tWelcome  back!" becomes "Welcome back!", "   Indented line" becomes
    // "Indented line", and empty or all-blank lines are dropped.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        std::string joined;
        while (words >> word)
            joined += (joined.empty() ? "" : " ") + word;
        if (!joined.empty())
            lines.push_back(joined);
    }
    return lines;
}

// Mixes Chinese, a tab, a double space, a blank line, XML-special characters and leading spaces,
// and has no final line break.
const std::string kScript = "Good evening, everyone.\n"
                            "各位来宾，晚上好。\tWelcome  back!\n"
                            "\n"
                            "Tom & Jerry <live> \"on stage\"\n"
                            "   Indented line";

TEST(OfficeWriter, PandocReadsTheSameText)
{
    // ASSERT rather than skip, so a machine without pandoc fails this test.
    ASSERT_TRUE(onPath("pandoc")) << "pandoc is not installed; tools/ensure-packages.sh test installs it";
    TempDir dir;
    for (const char* extension : { "docx", "odt" }) {
        const fs::path file = dir.path() / (std::string("script.") + extension);
        ASSERT_TRUE(writeOfficeDocument(kScript, file, extension));
        const std::string plain = run("pandoc --from " + std::string(extension) + " --to plain --wrap=none '" + file.string() + "'");
        EXPECT_EQ(wordsByLine(plain), wordsByLine(kScript)) << extension << ":\n" << plain;
    }
}

// LibreOffice keeps tabs and spaces as they are, so it reads back exactly. It is optional: a
// machine without it still builds and tests everything else.
TEST(OfficeWriter, LibreOfficeReadsTheSameText)
{
    const char* configured = std::getenv("TAVILO_SOFFICE");
    // TAVILO_SOFFICE picks the LibreOffice program when it is set and not empty.
    const std::string soffice = configured && *configured ? configured : "soffice";
    if (!onPath(soffice))
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TempDir dir;
    ASSERT_TRUE(writeOfficeDocument(kScript, dir.path() / "a.docx", "docx"));
    ASSERT_TRUE(writeOfficeDocument(kScript, dir.path() / "b.odt", "odt"));
    // -env:UserInstallation keeps LibreOffice's profile inside the temporary folder rather than in
    // the user's own. The outputs are named after the inputs, which gives a.txt and b.txt.
    const std::string command = "'" + soffice + "' --headless -env:UserInstallation=file://" + dir.path().string()
        + "/profile --convert-to txt:Text --outdir '" + dir.path().string() + "/out' '" + dir.path().string() + "/a.docx' '"
        + dir.path().string() + "/b.odt' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : { "a.txt", "b.txt" }) {
        std::string text = readAll(dir.path() / "out" / name);
        // LibreOffice starts with a byte-order mark and ends every line with a line break.
        if (text.starts_with("\xEF\xBB\xBF"))
            text.erase(0, 3);
        // kScript has no final line break, and LibreOffice adds one.
        EXPECT_EQ(text, kScript + "\n") << name;
    }
}

} // namespace
