/*
 * Tests importText, which chooses readers by extension, asks them in a fixed order and falls back
 * to plain-text and RTF decoding. Along the way it refuses oversized files before reading and
 * over-long text after. It also tests exportText, which writes plain text or RTF itself and passes
 * office formats to writeOffice. FakeReaders scripts each reader's answer and records the order in
 * which readers were asked. The parameterised tables compare either the text or the
 * ScriptFileIOError description, which is the only outcome a caller sees.
 */
#include "base/ScriptLimit.h"
#include "documents/DocumentReaders.h"
#include "documents/RtfReader.h"
#include "documents/ScriptFileIO.h"

#include "FileContents.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tavilo;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Binary mode writes the bytes unchanged, including NULs and line endings.
void writeFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}


// Readers that answer as told ("" for nothing, "throw" to throw) and note the order they
// were asked in.
struct FakeReaders {
    // Keyed by reader name; office readers are keyed "office:" plus the extension passed to them.
    std::map<std::string, std::string> answers;
    // Names in the order the readers were called, including calls that gave nothing or threw.
    std::vector<std::string> calls;

    std::optional<std::string> answer(const std::string& reader)
    {
        calls.push_back(reader);
        const auto found = answers.find(reader);
        // An unknown reader and an empty answer both mean "no text".
        if (found == answers.end() || found->second.empty())
            return std::nullopt;
        if (found->second == "throw")
            throw std::runtime_error("hostile document");
        return found->second;
    }

    DocumentReaders readers()
    {
        DocumentReaders r;
        // The lambdas capture this, so the FakeReaders must outlive the returned readers and stay
        // where it is.
        r.pdf = [this](const fs::path&) { return answer("pdf"); };
        // The docxUpperCase case shows that this extension arrives in lower case and without its
        // dot, even for TALK.DOCX.
        r.office = [this](const fs::path&, std::string_view extension) { return answer("office:" + std::string(extension)); };
        r.wordprocessingML = [this](const fs::path&) { return answer("wordML"); };
        r.conversionTool = [this](const fs::path&) { return answer("tool"); };
        return r;
    }
};

// `calls` is the exact sequence of readers expected, and `result` is either the text or the error
// description.
struct OrderCase {
    const char* name;
    std::string fileName;
    std::map<std::string, std::string> answers;
    std::vector<std::string> calls;
    std::string result; // the text, or the error's description
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImportOrder : public testing::TestWithParam<OrderCase> { };

TEST_P(ImportOrder, AsksTheReadersInOrderUntilOneGivesText)
{
    const OrderCase& c = GetParam();
    TempDir folder;
    const fs::path file = folder.path() / c.fileName;
    // The file holds plain text. A result equal to this line therefore shows that the import fell
    // back to decoding the file itself.
    writeFile(file, "Not text of any reader\n");
    // The answers are copied, so each case starts with an empty call list.
    FakeReaders fake { c.answers, {} };

    const ImportResult result = importText(file, fake.readers());

    EXPECT_EQ(fake.calls, c.calls);
    // Exactly one of text and error is expected, so the description is read only when there is no
    // text.
    EXPECT_EQ(result.text ? *result.text : result.error->description(), c.result);
}

// As an example, .odt asks its native reader, then the tool, then the docx reader, then the
// WordprocessingML reader, and fails with a conversion error. .doc starts at the tool. In
// blankTextIsNothing, the tool's whitespace counts as no answer, so office:docx is asked next. In
// throwingReaderIsNothing, the exception is caught and the tool is asked next. A .pdf without text
// falls through to plain text. Text formats such as .md ask no reader at all.
INSTANTIATE_TEST_SUITE_P(Formats, ImportOrder,
    testing::Values(
        OrderCase { "pdfTrimmed", "talk.pdf", { { "pdf", "\n  Page one\n\n" } }, { "pdf" }, "Page one" },
        // A scanned PDF without text falls through to plain text.
        OrderCase { "pdfWithoutTextIsPlainText", "scan.pdf", {}, { "pdf" }, "Not text of any reader\n" },
        OrderCase { "docxNative", "talk.docx", { { "office:docx", "Native" } }, { "office:docx" }, "Native" },
        OrderCase { "docxUpperCase", "TALK.DOCX", { { "office:docx", "Native" } }, { "office:docx" }, "Native" },
        OrderCase { "docxThroughTool", "talk.docx", { { "tool", "Tool\n" } }, { "office:docx", "tool" }, "Tool\n" },
        OrderCase { "docxNothing", "talk.docx", {}, { "office:docx", "tool", "wordML" }, "Couldn't convert the .docx document." },
        OrderCase { "odtNothing", "talk.odt", {}, { "office:odt", "tool", "office:docx", "wordML" },
            "Couldn't convert the .odt document." },
        OrderCase { "docThroughTool", "talk.doc", { { "tool", "Old Word" } }, { "tool" }, "Old Word" },
        OrderCase { "docAsWordprocessingML", "talk.doc", { { "wordML", "Word 2003" } }, { "tool", "office:docx", "wordML" },
            "Word 2003" },
        OrderCase { "pagesNothing", "talk.pages", {}, { "tool", "office:docx", "wordML" }, "Couldn't convert the .pages document." },
        OrderCase { "blankTextIsNothing", "talk.doc", { { "tool", " \n\t" }, { "office:docx", "Really DOCX" } },
            { "tool", "office:docx" }, "Really DOCX" },
        OrderCase { "throwingReaderIsNothing", "talk.docx", { { "office:docx", "throw" }, { "tool", "Tool" } },
            { "office:docx", "tool" }, "Tool" },
        OrderCase { "textFormatsAskNoReader", "talk.md", { { "tool", "never" } }, {}, "Not text of any reader\n" },
        // Text longer than a script may be ends the import; no other reader is asked.
        OrderCase { "toolTextOverTheScriptLimit", "talk.doc",
            { { "tool", std::string(kMaxScriptBytes + 1, 'x') }, { "office:docx", "never" } }, { "tool" },
            "A script can hold at most 16 MB of text." },
        OrderCase { "pdfTextOverTheScriptLimit", "talk.pdf", { { "pdf", std::string(kMaxScriptBytes + 1, 'x') } },
            { "pdf" }, "A script can hold at most 16 MB of text." }),
    [](const testing::TestParamInfo<OrderCase>& param) { return std::string(param.param.name); });

// `result` is either the decoded text or the error description.
struct FileCase {
    const char* name;
    std::string fileName;
    std::string bytes;
    std::string result; // the text, or the error's description
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImportFile : public testing::TestWithParam<FileCase> { };

TEST_P(ImportFile, GivesTextOrTheError)
{
    const FileCase& c = GetParam();
    TempDir folder;
    writeFile(folder.path() / c.fileName, c.bytes);
    // Empty DocumentReaders leave only the built-in handling, plain-text decoding and RTF, to do
    // the work.
    const ImportResult result = importText(folder.path() / c.fileName, DocumentReaders {});
    // Each import yields exactly one of text or error, never both and never neither.
    ASSERT_NE(result.text.has_value(), result.error.has_value());
    EXPECT_EQ(result.text ? *result.text : result.error->description(), c.result);
}

// A blank .txt or an empty .md is reported as an unsupported import format for its extension,
// while a blank file without an extension gives unableToDecode. A .rtf that is not RTF, or that
// holds no body text, is read as raw UTF-8. Exactly kMaxScriptBytes is accepted, and one byte more
// is refused.
INSTANTIATE_TEST_SUITE_P(EdgeCases, ImportFile,
    testing::Values(FileCase { "upperCaseExtension", "notes.TXT", "Notes\n", "Notes\n" },
        FileCase { "utf16WithByteOrderMark", "talk.txt", "\xFF\xFEH\0i\0\n\0`O}Y"s, "Hi\n你好" },
        FileCase { "blankTxt", "blank.txt", " \n\t\n", "Import format .txt is not supported." },
        FileCase { "blankWithoutExtension", "blank", " \n\t\n", "Couldn't read text from this file." },
        FileCase { "emptyMarkdown", "empty.md", "", "Import format .md is not supported." },
        FileCase { "rtf", "talk.rtf", R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'ce\'c4\par English})", "中文\nEnglish" },
        FileCase { "rtfUpperCase", "TALK.RTF", R"({\rtf1 Shouted})", "Shouted" },
        // Not RTF at all: read as the text it is.
        FileCase { "rtfRejectedIsRawUtf8", "talk.rtf", "Plain words, 中文\n", "Plain words, 中文\n" },
        FileCase { "rtfWithoutTextIsRawUtf8", "empty.rtf", R"({\rtf1{\info{\title Nothing}}})", R"({\rtf1{\info{\title Nothing}}})" },
        FileCase { "unknownExtensionThatIsText", "talk.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n",
            "1\n00:00:01,000 --> 00:00:02,000\nHello\n" },
        FileCase { "latin1", "old.txt", "na\xEFve", "na\xC3\xAFve" },
        FileCase { "asLongAsAScriptMayBe", "long.txt", std::string(kMaxScriptBytes, 'x'), std::string(kMaxScriptBytes, 'x') },
        FileCase { "longerThanAScriptMayBe", "long.txt", std::string(kMaxScriptBytes + 1, 'x'),
            "A script can hold at most 16 MB of text." }),
    [](const testing::TestParamInfo<FileCase>& param) { return std::string(param.param.name); });

TEST(ImportText, ReadsTheTextOfAnRtfdFolder)
{
    TempDir folder;
    const fs::path rtfd = folder.path() / "Talk.rtfd";
    fs::create_directory(rtfd);
    writeFile(rtfd / "TXT.rtf", R"({\rtf1 From the \b folder\b0\par})");
    // The text comes from TXT.rtf inside the folder, with the \b formatting dropped.
    EXPECT_EQ(importText(rtfd, DocumentReaders {}).text, "From the folder\n");

    const fs::path empty = folder.path() / "Empty.rtfd";
    fs::create_directory(empty);
    // A folder without TXT.rtf is reported as an unsupported .rtfd import.
    EXPECT_EQ(importText(empty, DocumentReaders {}).error->description(), "Import format .rtfd is not supported.");
}

TEST(ImportText, RefusesAFileOver200MegabytesBeforeAnyReaderReadsIt)
{
    TempDir folder;
    for (const char* name : { "huge.txt", "huge.docx", "huge.pdf" }) {
        const fs::path file = folder.path() / name;
        // Sparse: the size is there without the bytes.
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Makes a 300 MB sparse file, so the size check meets a large file without the test
        // writing it.
        ASSERT_EQ(::ftruncate(fd, 300ll * 1024 * 1024), 0);
        ::close(fd);
        FakeReaders fake { { { "pdf", "never" }, { "office:docx", "never" } }, {} };

        const auto start = std::chrono::steady_clock::now();
        // Must finish in under two seconds, and fake.calls must stay empty, so the size is checked
        // before any reader runs.
        const ImportResult result = importText(file, fake.readers());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

        ASSERT_TRUE(result.error) << name;
        EXPECT_EQ(result.error->kind, ScriptFileIOError::Kind::system);
        // A system error describes itself with its message, which here includes the path.
        EXPECT_EQ(result.error->description(), "the file is larger than 200 MB: " + file.string());
        EXPECT_TRUE(fake.calls.empty()) << name;
    }
}

TEST(ImportText, SystemFailuresCarryTheSystemsMessageAndThePath)
{
    TempDir folder;
    const fs::path missing = folder.path() / "missing.docx";
    // The error has kind system and no extension, and its message is the system's text followed by
    // the path.
    EXPECT_EQ(importText(missing, DocumentReaders {}).error,
        (ScriptFileIOError { ScriptFileIOError::Kind::system, {}, "No such file or directory: " + missing.string() }));

    const fs::path aFolder = folder.path() / "folder.txt";
    fs::create_directory(aFolder);
    // A folder named like a text file fails with the system's own error for a directory.
    EXPECT_EQ(importText(aFolder, DocumentReaders {}).error->description(), "Is a directory: " + aFolder.string());
}

TEST(ExportText, WritesPlainTextAsUtf8AndNothingElseBesideIt)
{
    TempDir folder;
    const std::string text = "Opening 开场\n\tPause\n";
    for (const char* name : { "talk.md", "talk.TXT", "talk" })
        EXPECT_EQ(exportText(text, folder.path() / name, DocumentReaders {}), std::nullopt) << name;
    for (const char* name : { "talk.md", "talk.TXT", "talk" })
        EXPECT_EQ(readFile(folder.path() / name), text) << name;
    // Only the three exported files are present, so nothing else, such as a temporary file, is
    // left beside them.
    EXPECT_EQ(fileNamesIn(folder.path()), (std::vector<std::string> { "talk", "talk.TXT", "talk.md" }));
    // The mode of the written file must be exactly owner read/write, group read and others read.
    EXPECT_EQ(fs::status(folder.path() / "talk.md").permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(ExportText, WritesRtfThatReadsBackToTheText)
{
    TempDir folder;
    const std::string text = "大家好\nGood evening {all}\n";
    ASSERT_EQ(exportText(text, folder.path() / "talk.rtf", DocumentReaders {}), std::nullopt);
    // Checks both that the RTF decodes to the original text and that importing the file gives the
    // same text.
    EXPECT_EQ(readRtf(readFile(folder.path() / "talk.rtf")), text);
    EXPECT_EQ(importText(folder.path() / "talk.rtf", DocumentReaders {}).text, text);
    EXPECT_EQ(fileNamesIn(folder.path()), std::vector<std::string> { "talk.rtf" });
}

TEST(ExportText, OfficeFormatsGoThroughTheWriterElseFail)
{
    TempDir folder;
    // With no writeOffice set, a .docx export fails with a conversion error.
    EXPECT_EQ(exportText("x", folder.path() / "talk.docx", DocumentReaders {})->description(), "Couldn't convert the .docx document.");

    std::vector<std::string> written;
    DocumentReaders readers;
    // The writer receives the text, the destination exactly as given, and the extension in lower
    // case without its dot.
    readers.writeOffice = [&](const std::string& text, const fs::path& destination, std::string_view extension) {
        written.push_back(text + " " + destination.filename().string() + " " + std::string(extension));
        return std::optional<ScriptFileIOError>();
    };
    EXPECT_EQ(exportText("Hello", folder.path() / "Talk.ODT", readers), std::nullopt);
    EXPECT_EQ(written, std::vector<std::string> { "Hello Talk.ODT odt" });

    // An exception from the writer becomes a conversion error, and the folder must stay empty
    // afterwards.
    readers.writeOffice = [](const std::string&, const fs::path&, std::string_view) -> std::optional<ScriptFileIOError> {
        throw std::bad_alloc();
    };
    EXPECT_EQ(exportText("x", folder.path() / "talk.docx", readers)->description(), "Couldn't convert the .docx document.");
    EXPECT_TRUE(fileNamesIn(folder.path()).empty());
}

TEST(ExportText, RefusesOtherFormatsAndReportsSystemFailures)
{
    TempDir folder;
    EXPECT_EQ(exportText("x", folder.path() / "talk.pdf", DocumentReaders {})->description(), "Export format .pdf is not supported.");
    // The extension in the message is lower-cased, so "Json" is reported as .json.
    EXPECT_EQ(exportText("x", folder.path() / "talk.Json", DocumentReaders {})->description(), "Export format .json is not supported.");

    // A file where the folder should be.
    writeFile(folder.path() / "notAFolder", "");
    // The parent of this destination is a file, so the write fails with a system error that ends
    // with the path.
    const fs::path destination = folder.path() / "notAFolder" / "talk.txt";
    const auto error = exportText("x", destination, DocumentReaders {});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, ScriptFileIOError::Kind::system);
    EXPECT_TRUE(error->description().ends_with(": " + destination.string())) << error->description();
    // The failed export leaves nothing behind besides the existing file.
    EXPECT_EQ(fileNamesIn(folder.path()), std::vector<std::string> { "notAFolder" });
}

TEST(ScriptFileIOError, DescribesEachKindInEnglish)
{
    using Kind = ScriptFileIOError::Kind;
    // The extension is stored without a dot, and the description adds one.
    EXPECT_EQ((ScriptFileIOError { Kind::unsupportedImportFormat, "srt", {} }).description(), "Import format .srt is not supported.");
    EXPECT_EQ((ScriptFileIOError { Kind::unsupportedExportFormat, "pdf", {} }).description(), "Export format .pdf is not supported.");
    EXPECT_EQ((ScriptFileIOError { Kind::documentConversionFailed, "pages", {} }).description(),
        "Couldn't convert the .pages document.");
    EXPECT_EQ((ScriptFileIOError { Kind::unableToDecode, {}, {} }).description(), "Couldn't read text from this file.");
    EXPECT_EQ((ScriptFileIOError { Kind::textTooLong, {}, {} }).description(), "A script can hold at most 16 MB of text.");
    // A system error's message is returned as it is.
    EXPECT_EQ((ScriptFileIOError { Kind::system, {}, "No space left on device: /m/talk.txt" }).description(),
        "No space left on device: /m/talk.txt");
}

} // namespace

// Runs outside the anonymous namespace, with the reader set chosen by importText itself.
TEST(ImportText, RandomBytesUnderAnyNameAreRefusedWithTheirError)
{
    TempDir folder;
    // The fixed seed keeps the 64 KiB of noise the same on every run.
    std::mt19937 random(17);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xff);
    // Random bytes give no text under any name. Names with no extension give unableToDecode, text
    // and RTF extensions and .pdf give an unsupported-format error, and office and .pages names
    // give a conversion failure.
    const std::map<std::string, std::string> errors {
        { "noise", "Couldn't read text from this file." },
        { "noise.txt", "Import format .txt is not supported." },
        { "noise.srt", "Import format .srt is not supported." },
        { "noise.md", "Import format .md is not supported." },
        { "noise.rtf", "Import format .rtf is not supported." },
        { "noise.pdf", "Import format .pdf is not supported." },
        { "noise.docx", "Couldn't convert the .docx document." },
        { "noise.odt", "Couldn't convert the .odt document." },
        { "noise.doc", "Couldn't convert the .doc document." },
        { "noise.pages", "Couldn't convert the .pages document." },
    };
    for (const auto& [name, error] : errors) {
        const fs::path file = folder.path() / name;
        // The same noise is written under each name, so only the extension changes the outcome.
        std::ofstream(file, std::ios::binary) << noise;
        // The real readers, the conversion tool among them when it is installed.
        const ImportResult result = importText(file);
        EXPECT_FALSE(result.text) << name;
        ASSERT_TRUE(result.error) << name;
        EXPECT_EQ(result.error->description(), error) << name;
    }
}
