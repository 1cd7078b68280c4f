/*
 * Runs runConvertCommand on files in a temporary folder and checks the written output, the exit
 * status and the text printed to its error stream. The convert helper captures that stream in
 * memory with POSIX open_memstream and passes default DocumentReaders.
 */
#include "app/ConvertCommand.h"

#include "FileContents.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace tavilo;
namespace fs = std::filesystem;

namespace {

struct Converted {
    int status;
    std::string errors;
};

Converted convert(const fs::path& input, const fs::path& output)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* errors = ::open_memstream(&buffer, &size);
    const int status = runConvertCommand(input.string(), output.string(), errors, DocumentReaders {});
    // POSIX makes buffer and size valid only once the stream is flushed or closed, so the string
    // is built after fclose, and the buffer is freed after it is copied.
    std::fclose(errors);
    Converted converted { status, std::string(buffer, size) };
    std::free(buffer);
    return converted;
}

TEST(ConvertCommand, WritesTheTextOfOneDocumentAsAnother)
{
    TempDir folder;
    // An RTF file with escaped code-page bytes and a paragraph break; the Markdown must hold the
    // decoded text on one line and Thanks on the next.
    std::ofstream(folder.path() / "talk.rtf") << R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'ce\'c4\par Thanks})";
    const Converted converted = convert(folder.path() / "talk.rtf", folder.path() / "talk.md");
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.errors, "");
    EXPECT_EQ(readFile(folder.path() / "talk.md"), "中文\nThanks");
}

TEST(ConvertCommand, PrintsTheErrorsDescriptionAndFails)
{
    TempDir folder;
    std::ofstream(folder.path() / "blank") << "  \n";
    std::ofstream(folder.path() / "talk.txt") << "Hello";
    // A file holding only whitespace yields no text. Neither failure leaves an output file behind,
    // as the last two checks show.
    EXPECT_EQ(convert(folder.path() / "blank", folder.path() / "out.txt").errors, "tavilo: Couldn't read text from this file.\n");
    const Converted toPdf = convert(folder.path() / "talk.txt", folder.path() / "talk.pdf");
    EXPECT_EQ(toPdf.status, 1);
    EXPECT_EQ(toPdf.errors, "tavilo: Export format .pdf is not supported.\n");
    EXPECT_FALSE(fs::exists(folder.path() / "out.txt"));
    EXPECT_FALSE(fs::exists(folder.path() / "talk.pdf"));
}

} // namespace
