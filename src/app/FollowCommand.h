#pragma once

#include <cstdio>
#include <string>

namespace tavilo {

// `tavilo follow --script FILE --audio FILE.wav [--engine system|local] [--realtime]`: runs
// voice follow on a recording and prints one line per cursor move (recording time, token
// cursor, the alignment's decision, character offset, the line being read), then a summary.
// Returns the exit status: 0 when following ran, 1 when it could not start.
struct FollowCommandOptions {
    std::string scriptFile;
    std::string audioFile;
    bool localEngine = false;
    bool realTime = false;
    bool generalModel = false;
    bool printTranscript = false;
};
int runFollowCommand(const FollowCommandOptions& command, std::FILE* out, std::FILE* errors);

} // namespace tavilo
