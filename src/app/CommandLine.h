#pragma once

#include "app/InstanceRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavilo {

struct CommandLine {
    // `command` and `state` are only for a Tavilo that is already running.
    enum class Action { run, help, version, outline, convert, studio, follow, command, state };

    Action action = Action::run;
    bool followDiagnostics = false;
    std::optional<std::string> screenshotPath;
    std::optional<double> quitAfterSeconds;
    std::string outlineFile;
    std::string convertInput; // with Action::convert: the document to read
    std::string convertOutput; // and the one to write, its kind named by its extension
    // With Action::studio: what to generate. Unset choices take the template's defaults.
    struct Studio {
        std::string templateId;
        std::vector<std::pair<std::string, std::string>> fields; // --field id=value, in order
        std::optional<int64_t> durationSeconds;
        std::optional<std::string> tone; // a tone's raw value
        std::optional<std::string> locale; // "zh" or "en"
        std::optional<std::string> effort; // "deep" or "fast"
    };
    Studio studio;
    // With Action::follow: the script, the recording, the recogniser and the pace.
    std::string followScript;
    std::string followAudio;
    bool followLocalEngine = false;
    bool followRealTime = false;
    bool followGeneralModel = false; // measure the recogniser's general language model instead
    bool followTranscript = false;   // print the recogniser's last transcript too
    std::string commandName; // with Action::command: a hotkey command's name ("startPause")
    // With Action::run: a document whose text goes into the prompter, as a paste would ("Open
    // with Tavilo" from a file manager).
    std::optional<std::string> documentToOpen;

    struct Result;
    static Result parse(const std::vector<std::string>& arguments);
    static std::string usage();

    // What this command line asks of the Tavilo already running: its hotkey command, the state
    // report, a screenshot or a document to open (paths made absolute against the current
    // folder), or else to show its panel.
    InstanceRequest instanceRequest() const;
};

// Either the parsed command line or a one-line error.
struct CommandLine::Result {
    std::optional<CommandLine> commandLine;
    std::string error;
};

} // namespace tavilo
