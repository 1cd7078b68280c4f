// `tavilo DOCUMENT`, as a file manager's "Open with Tavilo" runs it: the document's text goes
// into the prompter of the running Tavilo, or of the one it starts.

#include "RunningApp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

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
