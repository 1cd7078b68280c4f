// `tavilo DOCUMENT`, as a file manager's "Open with Tavilo" runs it: the document's text goes
// into the prompter of the running Tavilo, or of the one it starts.

#include "RunningApp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kDocx = fs::path(TAVILO_OFFICE_FIXTURES) / "libreoffice.docx";

const char* const kShortScript = R"({"hasSavedSession": true, "script": "Hi", "countdownBehavior": "never"})";

} // namespace

TEST(DocumentsInTheApp, ADocumentGivenToTaviloGoesIntoTheRunningPrompter)
{
    RunningApp app(kShortScript);
    app.waitFor([](const json& s) { return s["scriptCharacters"] == 2; }, "the stored script");
    std::string out, err;
    EXPECT_EQ(AppProcess::run({ kDocx.string() }, AppProcess::isolatedEnvironment(app.home.path()), &out, &err), 0)
        << err;
    app.waitFor([](const json& s) { return s["scriptCharacters"].get<int>() > 20; }, "the document's text in the prompter");

    // A document that cannot be read is refused with its reason, and the script stays.
    const fs::path noise = app.home.path() / "noise.docx";
    std::ofstream(noise) << "\x13\x07 not a document";
    const int before = app.process->lastState()["scriptCharacters"].get<int>();
    EXPECT_EQ(AppProcess::run({ noise.string() }, AppProcess::isolatedEnvironment(app.home.path()), &out, &err), 1);
    EXPECT_NE(err.find("Couldn't convert the .docx document."), std::string::npos) << err;
    EXPECT_EQ(app.waitFor([](const json&) { return true; }, "state")["scriptCharacters"].get<int>(), before);
}

TEST(DocumentsInTheApp, ADocumentStartsTaviloWithItsText)
{
    TempDir home;
    const fs::path file = home.path() / "config" / "Tavilo" / "preferences.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << kShortScript;
    AppProcess app({ kDocx.string() }, AppProcess::isolatedEnvironment(home.path()));
    EXPECT_TRUE(app.waitForState([](const json& s) { return s["scriptCharacters"].get<int>() > 20; }))
        << app.lastState().dump() << app.err();
}

namespace {

void typeKeys(const std::string& arguments)
{
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

} // namespace

TEST(DocumentsInTheApp, TheEditorImportsADocxAndUsesAnEditedScript)
{
    RunningApp app(R"({"hasSavedSession": true, "appLanguage": "en", "script": "Hi", "countdownBehavior": "never"})");
    app.command("editor");
    app.waitFor([](const json& s) { return std::find(s["windows"].begin(), s["windows"].end(), "editor") != s["windows"].end(); },
        "the editor open");
    // The keyboard as a person would use it: Ctrl+O, the file's path in the dialog, Return.
    typeKeys("search --sync --name 'Tavilo Script Editor' windowfocus --sync");
    typeKeys("key --delay 100 ctrl+o");
    // The file dialog, titled with what it asks for, takes the typed path.
    typeKeys("search --sync --name 'Choose a script file' windowfocus --sync");
    typeKeys("type --delay 10 '" + kDocx.string() + "'");
    typeKeys("key --delay 100 Return");
    app.waitFor([](const json& s) { return s["scriptCharacters"].get<int>() > 20; }, "the imported text in the prompter");

    // A new saved script, its title and body typed, then put in the prompter with Ctrl+Return.
    // Without a window manager nobody gives the keyboard back to the editor when the file
    // dialog closes, so the test does.
    typeKeys("search --name 'Tavilo Script Editor' windowfocus --sync");
    typeKeys("key --delay 100 ctrl+n");
    std::this_thread::sleep_for(300ms);
    typeKeys("type --delay 10 'Keynote'");
    typeKeys("key --delay 100 Tab");
    typeKeys("type --delay 10 'Twelve characters'");
    typeKeys("key --delay 100 ctrl+Return");
    app.waitFor([](const json& s) { return s["scriptCharacters"] == 17; }, "the edited script in the prompter");
}
