#pragma once

#include <cstdio>
#include <string>

namespace tavilo {

// `tavilo follow --script FILE --audio FILE.wav [--engine system|local] [--realtime]`: runs
// voice follow on a recording and prints one line per cursor move (recording time, token
// cursor, the alignment's decision, character offset, the line being read), then a summary.
// Returns the exit status: 0 when following ran, 1 when it could not start.
int runFollowCommand(const std::string& scriptFile, const std::string& audioFile, bool localEngine, bool realTime,
    std::FILE* out, std::FILE* errors);

} // namespace tavilo
