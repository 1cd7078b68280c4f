// The conversion tool against stand-ins for LibreOffice: shell scripts that take its command
// line and behave well or badly.
#include "documents/ConversionTool.h"
#include "documents/DocumentReaders.h"

#include "FileContents.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tavilo;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the test's lifetime.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Parses the command line as soffice does for --convert-to, writes its arguments to
// args.log, makes the profile folder it was given, and then does `behaviour`, which may use
// $outdir, $out (the output file) and $profile.
const char* kArgumentParsing = R"sh(#!/bin/sh
log="$(dirname "$0")/args.log"
: > "$log"
for arg in "$@"; do printf '%s\n' "$arg" >> "$log"; done
while [ $# -gt 0 ]; do
  case "$1" in
    -env:UserInstallation=file://*) profile=$(printf '%b' "$(printf '%s' "${1#-env:UserInstallation=file://}" | sed 's/%/\\x/g')") ;;
    --outdir) outdir=$2; shift ;;
    -*) ;;
    *) file=$1 ;;
  esac
  shift
done
mkdir -p "$profile/user" && echo settings > "$profile/user/registrymodifications.xcu"
name=$(basename "$file"); out="$outdir/${name%.*}.txt"
)sh";

class ConversionToolTest : public testing::Test {
protected:
    ConversionToolTest()
        : m_temporary("TMPDIR", (m_folder.path() / "tmp with space").string())
    {
        fs::create_directory(m_folder.path() / "tmp with space");
        // Only what starts like a Word file reaches the tool: here, the OLE2 signature.
        std::ofstream(document()) << "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 not really Word";
    }

    fs::path tool(const std::string& behaviour)
    {
        const fs::path script = m_folder.path() / "bin" / "soffice";
        fs::create_directories(script.parent_path());
        std::ofstream(script) << kArgumentParsing << behaviour << "\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    fs::path document() const { return m_folder.path() / "talk.doc"; }
    std::vector<std::string> arguments() const
    {
        std::vector<std::string> lines;
        std::istringstream log(readFile(m_folder.path() / "bin" / "args.log"));
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }
    // What is left in the system's temporary folder after a conversion.
    bool temporaryFolderEmpty() const { return fs::is_empty(m_folder.path() / "tmp with space"); }

    TempDir m_folder;
    ScopedEnvironment m_temporary;
};

TEST_F(ConversionToolTest, ReadsTheConvertedTextWhileDrainingWhatTheToolPrints)
{
    // More than a pipe holds, on both of its outputs, before it writes the text.
    const fs::path script = tool("head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2\n"
                                 "printf '\\357\\273\\277Converted \\344\\275\\240\\n\\tline two\\n' > \"$out\"");

    EXPECT_EQ(convertToText(ConversionTool { script }, document()), "Converted 你\n\tline two\n");

    const auto args = arguments();
    ASSERT_EQ(args.size(), 11u);
    EXPECT_TRUE(args[0].starts_with("-env:UserInstallation=file://" + m_folder.path().string() + "/tmp%20with%20space/tavilo-convert-"))
        << args[0];
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end() - 3),
        (std::vector<std::string> { "--headless", "--invisible", "--norestore", "--nologo", "--nolockcheck", "--convert-to",
            "txt:Text (encoded):UTF8" }));
    EXPECT_EQ(args[8], "--outdir");
    EXPECT_EQ(args[10], document().string());
    EXPECT_TRUE(temporaryFolderEmpty());
}

struct FailureCase {
    const char* name;
    std::string behaviour;
};

class ConversionToolFailure : public ConversionToolTest, public testing::WithParamInterface<FailureCase> { };

TEST_P(ConversionToolFailure, GivesNothingAndLeavesNothing)
{
    EXPECT_EQ(convertToText(ConversionTool { tool(GetParam().behaviour) }, document()), std::nullopt);
    EXPECT_TRUE(temporaryFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tools, ConversionToolFailure,
    testing::Values(FailureCase { "exitsWithFailure", "echo text > \"$out\"; exit 3" },
        FailureCase { "writesBlankText", "printf ' \\n\\n' > \"$out\"" },
        FailureCase { "writesNothing", "exit 0" },
        FailureCase { "killedBySignal", "echo text > \"$out\"; kill -9 $$" }),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

TEST_F(ConversionToolTest, KillsAToolThatRunsPastItsTimeWithWhatItStarted)
{
    // The helper keeps the output pipe open, as soffice.bin does for soffice.
    const fs::path script = tool("sleep 30 & echo $! > \"$(dirname \"$0\")/helper.pid\"\nexec sleep 30");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(convertToText(ConversionTool { script, std::chrono::milliseconds(300) }, document()), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    const std::string helper = readFile(m_folder.path() / "bin" / "helper.pid");
    ASSERT_FALSE(helper.empty());
    // Gone, or a zombie that its new parent has yet to reap. A process sent SIGKILL dies when it
    // next runs, which on a busy machine can be a moment after the signal.
    const std::string stat = "/proc/" + std::to_string(std::stoi(helper)) + "/stat";
    std::string state = readFile(stat);
    for (int i = 0; i < 100 && !state.empty() && state.find(") Z ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state = readFile(stat);
    }
    EXPECT_TRUE(state.empty() || state.find(") Z ") != std::string::npos) << state;
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ConversionToolTest, AToolThatCannotStartGivesNothing)
{
    EXPECT_EQ(convertToText(ConversionTool { m_folder.path() / "no-such-soffice" }, document()), std::nullopt);
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ConversionToolTest, IsFoundByTheEnvironmentOrOnThePath)
{
    const fs::path script = tool("exit 0");
    {
        const ScopedEnvironment path("PATH", script.parent_path().string() + ":/usr/bin:/bin");
        const ScopedEnvironment none("TAVILO_SOFFICE", "");
        EXPECT_EQ(findConversionTool(), script);
    }
    {
        const ScopedEnvironment path("PATH", "/nonexistent");
        const ScopedEnvironment named("TAVILO_SOFFICE", "/opt/libreoffice/program/soffice");
        EXPECT_EQ(findConversionTool(), fs::path("/opt/libreoffice/program/soffice"));
    }
    {
        const ScopedEnvironment path("PATH", "/nonexistent:" + script.parent_path().string());
        const ScopedEnvironment named("TAVILO_SOFFICE", "soffice");
        EXPECT_EQ(findConversionTool(), script);
    }
    {
        const ScopedEnvironment path("PATH", "/nonexistent");
        const ScopedEnvironment none("TAVILO_SOFFICE", "");
        EXPECT_EQ(findConversionTool(), std::nullopt);
    }
}

TEST_F(ConversionToolTest, ImportsWordAndPagesDocumentsThroughTheTool)
{
    const ScopedEnvironment named("TAVILO_SOFFICE", tool("printf 'From the tool\\n' > \"$out\"").string());
    EXPECT_EQ(importText(document()).text, "From the tool\n");

    const fs::path pages = m_folder.path() / "talk.pages";
    std::ofstream(pages) << "PK\x03\x04 not a package";
    const ScopedEnvironment failing("TAVILO_SOFFICE", tool("exit 1").string());
    EXPECT_EQ(importText(pages).error->description(), "Couldn't convert the .pages document.");
    // Random bytes under a Word name never reach the tool, which would read them as text.
    const fs::path noise = m_folder.path() / "noise.docx";
    std::ofstream(noise) << "\x13\x07\xF1\x02 random bytes";
    const ScopedEnvironment reading("TAVILO_SOFFICE", tool("printf 'noise as text\\n' > \"$out\"").string());
    EXPECT_EQ(importText(noise).error->description(), "Couldn't convert the .docx document.");
    EXPECT_TRUE(temporaryFolderEmpty());
}

} // namespace
