/*
 * Turns the process's argument list into a CommandLine, checking each switch and value as it goes
 * and stopping at the first problem with a one-line error instead of a partial result. parse walks
 * the arguments once. The subcommands outline, convert, studio and follow count only as the first
 * argument and then read the rest themselves. The plain switches and a single document path may
 * come in any order. usage holds the help text that the errors point to, and instanceRequest later
 * turns a parsed run, command or state action into the request for a Tavilo already running.
 */
#include "CommandLine.h"

#include "desktop/ShortcutCommand.h"
#include "studio/StudioFormats.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace tavilo {

namespace {

// Accepts only a whole string that is a finite, non-negative decimal number: "2.5" gives 2.5,
// while "2.5s" (ptr stops before the end), "-1", "inf" and the empty string give nothing.
std::optional<double> parseSeconds(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// The switches after "studio"; returns the error, or nothing when they are sound.
std::string parseStudio(const std::vector<std::string>& args, CommandLine::Studio& studio)
{
    // Starts at 1 to skip the word studio itself. Every switch here takes a value, read ahead
    // before the switch is known, and the ++i at the loop's end steps over it. A switch given
    // twice keeps its last value, except --field, which adds one pair each time.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        const std::string value = hasValue ? args[i + 1] : std::string();
        auto oneOf = [&](std::initializer_list<const char*> choices) {
            for (const char* choice : choices) {
                if (value == choice)
                    return true;
            }
            return false;
        };
        if (arg == "--template") {
            if (!hasValue || value.empty())
                return "--template needs a template id";
            studio.templateId = value;
        } else if (arg == "--field") {
            // The id is what precedes the first '=', so "a=b=c" gives the pair (a, b=c). An '=' at
            // position 0 (no id) is refused, but an empty value after it is kept: "title=" gives
            // (title, ""). With no value, value is empty and find yields npos.
            const size_t equals = value.find('=');
            if (!hasValue || equals == std::string::npos || equals == 0)
                return "--field needs ID=VALUE";
            studio.fields.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (arg == "--duration") {
            // Must be a whole integer of at least 1 covering the entire value: "90" gives 90,
            // "1.5" stops at the dot and "0" is below 1, so both are refused. A missing value is
            // empty, so from_chars fails on it too.
            int64_t seconds = 0;
            const char* end = value.data() + value.size();
            const auto [ptr, ec] = std::from_chars(value.data(), end, seconds);
            if (!hasValue || ec != std::errc() || ptr != end || seconds < 1)
                return "--duration needs a whole number of seconds, not " + quotedForMessage(value);
            studio.durationSeconds = seconds;
        } else if (arg == "--tone") {
            if (!hasValue || !studioToneFromRawValue(value))
                return "--tone is one of professional, warm, humorous, energetic";
            studio.tone = value;
        } else if (arg == "--locale") {
            if (!hasValue || !oneOf({ "zh", "en" }))
                return "--locale is zh or en";
            studio.locale = value;
        } else if (arg == "--effort") {
            if (!hasValue || !oneOf({ "deep", "fast" }))
                return "--effort is deep or fast";
            studio.effort = value;
        } else {
            return "unknown argument " + quotedForMessage(arg) + " for studio (see tavilo --help)";
        }
        ++i;
    }
    // Template is the one required switch. It is checked after the loop, so a bad switch anywhere
    // in the list is reported first.
    if (studio.templateId.empty())
        return "studio needs --template ID";
    return {};
}

} // namespace

// A fixed text, printed for --help; the errors from parse send the user here by naming tavilo
// --help.
std::string CommandLine::usage()
{
    return "Usage: tavilo [--follow-diagnostics] [--screenshot PATH] [--quit-after SECONDS] [DOCUMENT]\n"
           "       tavilo outline FILE\n"
           "       tavilo convert IN OUT\n"
           "       tavilo studio --template ID [--field ID=VALUE]... [--duration SECONDS]\n"
           "                     [--tone TONE] [--locale zh|en] [--effort deep|fast]\n"
           "       tavilo follow --script FILE --audio FILE.wav [--engine system|local] [--realtime]\n"
           "                     [--transcript] [--general-model]\n"
           "       tavilo --command NAME | --command state\n"
           "       tavilo --help | --version\n"
           "\n"
           "  --follow-diagnostics  log voice-follow events to ~/.local/state/Tavilo/logs/\n"
           "  --screenshot PATH     save a PNG of the prompter panel just before quitting\n"
           "  --quit-after SECONDS  quit after this many seconds\n"
           "  DOCUMENT              put the document's text in the prompter (of the running Tavilo,\n"
           "                        or of this one when none runs)\n"
           "  outline FILE          print the parsed outline of a UTF-8 text file as JSON\n"
           "  convert IN OUT        read the text of a document (text, Markdown, RTF, DOCX, ODT, PDF…)\n"
           "                        and write it as TXT, MD, RTF, DOCX or ODT, by OUT's extension\n"
           "  studio                generate a script from a template of the script studio and print\n"
           "                        it as it arrives; TONE is professional, warm, humorous or\n"
           "                        energetic; without a gateway address (\"studioGatewayURL\") that\n"
           "                        is a URL, prints the offline sample\n"
           "  follow                follow a recording of the script being read with the real\n"
           "                        recogniser; prints each cursor move and a summary (for\n"
           "                        measuring: --transcript prints what was heard, --general-model\n"
           "                        uses the model's general language model instead of the script's)\n"
           "  --command NAME        send a hotkey command to the running Tavilo: startPause, reset,\n"
           "                        jumpBack, togglePrivacy, toggleOverlay, speedUp, speedDown,\n"
           "                        cueToggle, cueNext, cuePrev, cueOverview, scriptNext, scriptPrev;\n"
           "                        or open a window: editor, stats, settings, voiceFollowTest\n";
}

CommandLine::Result CommandLine::parse(const std::vector<std::string>& args)
{
    CommandLine cl;
    // Every failure returns at once with no CommandLine, so a caller never receives a half-filled
    // one.
    auto fail = [](std::string message) { return Result { std::nullopt, std::move(message) }; };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The argument after a switch that takes one.
        auto value = [&]() -> std::optional<std::string> {
            // Advances the loop's index past the value it returns, so the outer loop does not read
            // it again as an argument. At the last argument it returns nothing and leaves i alone.
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        // The switches that set the action overwrite each other, so the last one wins: --help
        // --version asks for the version.
        if (arg == "--help" || arg == "-h") {
            cl.action = Action::help;
        } else if (arg == "--version") {
            cl.action = Action::version;
        } else if (arg == "--follow-diagnostics") {
            cl.followDiagnostics = true;
        } else if (arg == "--screenshot") {
            auto path = value();
            if (!path || path->empty())
                return fail("--screenshot needs a file path");
            cl.screenshotPath = *path;
        } else if (arg == "--quit-after") {
            auto text = value();
            if (!text)
                return fail("--quit-after needs a number of seconds");
            auto seconds = parseSeconds(*text);
            if (!seconds)
                return fail("--quit-after needs a number of seconds, not " + quotedForMessage(*text));
            cl.quitAfterSeconds = *seconds;
        } else if (arg == "--command") {
            auto name = value();
            if (!name)
                return fail("--command needs a command name (see tavilo --help)");
            // state is tested before the name lookups, so it always means the state report rather
            // than a command or window.
            if (*name == "state") {
                cl.action = Action::state;
            } else if (shortcutCommandNamed(*name) || windowNamed(*name)) {
                cl.action = Action::command;
                cl.commandName = *name;
            } else {
                return fail("unknown command " + quotedForMessage(*name) + " (see tavilo --help)");
            }
        } else if (arg == "outline" && i == 0) {
            // Exactly one FILE: "outline a.txt" passes, while "outline" or "outline a b" fails.
            if (args.size() != 2)
                return fail("outline takes exactly one FILE");
            cl.action = Action::outline;
            cl.outlineFile = args[1];
            return Result { cl, {} };
        } else if (arg == "convert" && i == 0) {
            if (args.size() != 3)
                return fail("convert takes exactly two files, IN and OUT");
            cl.action = Action::convert;
            cl.convertInput = args[1];
            cl.convertOutput = args[2];
            return Result { cl, {} };
        } else if (arg == "studio" && i == 0) {
            cl.action = Action::studio;
            std::string error = parseStudio(args, cl.studio);
            if (!error.empty())
                return fail(std::move(error));
            return Result { cl, {} };
        } else if (arg == "follow" && i == 0) {
            cl.action = Action::follow;
            // Options are read from the second argument on. --script, --audio and --engine take
            // the next argument only when one exists, so a trailing --script falls through to the
            // unknown-argument error.
            for (size_t j = 1; j < args.size(); ++j) {
                const std::string& option = args[j];
                const bool hasValue = j + 1 < args.size();
                if (option == "--script" && hasValue) {
                    cl.followScript = args[++j];
                } else if (option == "--audio" && hasValue) {
                    cl.followAudio = args[++j];
                } else if (option == "--engine" && hasValue) {
                    const std::string& engine = args[++j];
                    if (engine != "system" && engine != "local")
                        return fail("--engine takes system or local");
                    // Only "local" sets the flag; "system" leaves it false.
                    cl.followLocalEngine = engine == "local";
                } else if (option == "--realtime") {
                    cl.followRealTime = true;
                } else if (option == "--general-model") {
                    cl.followGeneralModel = true;
                } else if (option == "--transcript") {
                    cl.followTranscript = true;
                } else {
                    return fail("unknown follow argument " + quotedForMessage(option) + " (see tavilo --help)");
                }
            }
            // Both files are checked after all options, in whatever order they came.
            if (cl.followScript.empty() || cl.followAudio.empty())
                return fail("follow needs --script FILE and --audio FILE.wav");
            return Result { cl, {} };
        } else if (!arg.empty() && arg.front() != '-' && !cl.documentToOpen) {
            cl.documentToOpen = arg;
        } else {
            return fail("unknown argument " + quotedForMessage(arg) + " (see tavilo --help)");
        }
    }
    // A document only goes with a plain run: "notes.txt --help" or "--command state notes.txt" is
    // refused here rather than dropping the file.
    if (cl.documentToOpen && cl.action != Action::run)
        return fail("a document to open goes with no other command");
    return Result { cl, {} };
}

InstanceRequest CommandLine::instanceRequest() const
{
    // The cases are checked in order: state, then a command name, which is looked up as a hotkey
    // command before a window name, then a document before a screenshot, so a run with both opens
    // the document. A command name that matches neither falls through to activate.
    if (action == Action::state)
        return InstanceRequest::state();
    if (action == Action::command) {
        if (auto command = shortcutCommandNamed(commandName))
            return InstanceRequest::runCommand(*command);
        if (auto window = windowNamed(commandName))
            return InstanceRequest::open(*window);
    }
    if (action == Action::run && documentToOpen)
        return InstanceRequest::openDocument(std::filesystem::absolute(*documentToOpen).string());
    if (action == Action::run && screenshotPath)
        return InstanceRequest::screenshot(std::filesystem::absolute(*screenshotPath).string());
    return InstanceRequest::activate();
}

} // namespace tavilo
