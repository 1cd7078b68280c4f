/*
 * Exercises the autostart desktop entry in a temporary folder. It checks where the file goes under
 * the XDG rules, writing and removing the file, and reading the enabled state back from the disk.
 * It also checks that a desktop's own off switches are honoured, that a failed write keeps the old
 * file, and how the program path is quoted in the Exec line. The last test runs
 * desktop-file-validate over a written entry and is skipped when the tool is absent.
 */
#include "desktop/AutostartEntry.h"

#include "FileContents.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

using namespace tavilo;

namespace {

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

struct Autostart : testing::Test {
    TempDir dir;
    // The config and autostart folders lie below the temporary folder, and the fixture does not
    // create them.
    std::filesystem::path file = dir.path() / "config" / "autostart" / "tavilo.desktop";
    AutostartEntry entry { file, "/usr/local/bin/tavilo" };

    // The fault hook is set through a free function, so it is cleared after each test to keep one
    // test's injected failure from reaching the next.
    void TearDown() override { setFileFaultHookForTesting({}); }
};

} // namespace

TEST(AutostartPath, BesideTavilosConfigFolderAfterTheXdgRules)
{
    const std::map<std::string, std::string> withConfigHome { { "HOME", "/home/ann" }, { "XDG_CONFIG_HOME", "/cfg" } };
    const std::map<std::string, std::string> withoutIt { { "HOME", "/home/ann" } };
    // Builds the environment lookup over a map and answers nullptr for an unset variable; the map
    // is captured by reference, so it must outlive every call.
    const auto lookupIn = [](const std::map<std::string, std::string>& env) {
        return [&env](const char* name) -> const char* {
            const auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        };
    };
    // XDG_CONFIG_HOME wins when it is set; without it, the folder falls back to .config under
    // HOME.
    EXPECT_EQ(AutostartEntry::fileFor(AppPaths::fromLookup(lookupIn(withConfigHome))), "/cfg/autostart/tavilo.desktop");
    EXPECT_EQ(AutostartEntry::fileFor(AppPaths::fromLookup(lookupIn(withoutIt))),
        "/home/ann/.config/autostart/tavilo.desktop");
}

TEST_F(Autostart, WrittenThenRemovedAndTheStateIsReadFromTheDisk)
{
    EXPECT_FALSE(entry.isEnabled());
    ASSERT_EQ(entry.setEnabled(true), std::nullopt);
    EXPECT_TRUE(entry.isEnabled());
    const std::string written = readFile(file);
    EXPECT_TRUE(written.starts_with("[Desktop Entry]\nType=Application\nName=Tavilo\n")) << written;
    EXPECT_NE(written.find("\nExec=/usr/local/bin/tavilo\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nIcon=tavilo\n"), std::string::npos) << written;

    // Another instance (or the person) removing the file is what the next look shows.
    ASSERT_EQ(entry.setEnabled(false), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(entry.isEnabled());
    // Switching off an entry whose file is already gone is not an error.
    EXPECT_EQ(entry.setEnabled(false), std::nullopt);

    // A file where the autostart folder should be holds no entry either.
    std::filesystem::remove_all(file.parent_path());
    // A regular file now stands where the autostart folder should be.
    std::ofstream(file.parent_path()) << "not a folder";
    EXPECT_FALSE(entry.isEnabled());
}

TEST_F(Autostart, AnEntrySwitchedOffByTheDesktopReadsOffAndIsReplacedWhenTurnedOn)
{
    for (const char* off : { "Hidden=true", "X-GNOME-Autostart-enabled=false" }) {
        writeFile(file, std::string("[Desktop Entry]\nType=Application\nExec=tavilo\n") + off + "\n");
        EXPECT_FALSE(entry.isEnabled()) << off;
    }
    // Only the main group counts.
    writeFile(file, "[Desktop Entry]\nExec=tavilo\n[Desktop Action quit]\nHidden=true\n");
    EXPECT_TRUE(entry.isEnabled());

    // Spaces around the equals sign still read as the switch, and turning the entry on rewrites
    // the file so it reads as on.
    writeFile(file, "[Desktop Entry]\nExec=tavilo\nHidden = true\n");
    EXPECT_FALSE(entry.isEnabled());
    ASSERT_EQ(entry.setEnabled(true), std::nullopt);
    EXPECT_TRUE(entry.isEnabled());
}

TEST_F(Autostart, AFailedWriteLeavesTheOldEntryAndSaysWhy)
{
    const std::string switchedOff = "[Desktop Entry]\nExec=tavilo\nHidden=true\n";
    writeFile(file, switchedOff);
    // Only the rename step fails, with ENOSPC; the error carries that code, and the file keeps its
    // switched-off text.
    setFileFaultHookForTesting([](FileStep step, const std::filesystem::path&) { return step == FileStep::rename ? ENOSPC : 0; });
    const auto error = entry.setEnabled(true);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ENOSPC);
    EXPECT_EQ(readFile(file), switchedOff);
    EXPECT_FALSE(entry.isEnabled());
}

TEST(AutostartExec, PathsWithReservedCharactersAreQuotedAfterTheDesktopEntryRules)
{
    // Plain paths go in bare. A space needs quotes and a percent sign is doubled. A quote or
    // dollar sign inside the quotes gets a backslash, which the value's own escaping then doubles.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "/opt/tavilo/bin/tavilo", "Exec=/opt/tavilo/bin/tavilo\n" },
        { "/home/ann/My Apps/tavilo", "Exec=\"/home/ann/My Apps/tavilo\"\n" },
        { "/srv/100%/tavilo", "Exec=/srv/100%%/tavilo\n" },
        // Inside the quotes " becomes \", and the value escapes that backslash once more.
        { "/srv/a\"b/tavilo", "Exec=\"/srv/a\\\\\"b/tavilo\"\n" },
        { "/srv/$HOME/tavilo", "Exec=\"/srv/\\\\$HOME/tavilo\"\n" },
    };
    for (const auto& [program, line] : cases) {
        const auto contents = AutostartEntry("/unused/tavilo.desktop", program).contents();
        ASSERT_TRUE(contents) << program;
        EXPECT_NE(contents->find("\n" + line), std::string::npos) << *contents;
    }
    // A program path that holds a newline, or an empty one, yields no contents at all.
    EXPECT_EQ(AutostartEntry("/unused/tavilo.desktop", "/srv/two\nlines").contents(), std::nullopt);
    EXPECT_EQ(AutostartEntry("/unused/tavilo.desktop", "").contents(), std::nullopt);
}

TEST_F(Autostart, TheWrittenEntryPassesDesktopFileValidate)
{
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    AutostartEntry spaced { file, "/home/ann/My Apps/tavilo" };
    ASSERT_EQ(spaced.setEnabled(true), std::nullopt);
    // The path is wrapped in single quotes for the shell and stderr is merged in, so every
    // diagnostic lands in the output.
    const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    EXPECT_EQ(pclose(pipe), 0);
    // Hints and warnings come with a zero exit status; a clean entry is a silent one.
    EXPECT_EQ(output, "");
}
