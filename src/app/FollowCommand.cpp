/*
 * Runs voice follow from the command line. It reads the script file and a WAV recording, then
 * hands both to followRecording with a callback that prints each cursor move as it happens. After
 * that it prints the report's summary. Either input failing to load stops with status 1 before
 * following starts. A run that produced no cursor change also ends with status 1, and the report's
 * final status is printed to explain it.
 */
#include "FollowCommand.h"

#include "base/DurableFile.h"
#include "follow/AlignmentConfig.h"
#include "follow/FollowRecording.h"
#include "follow/WavFileAudioSource.h"

#include <string>

namespace tavilo {

int runFollowCommand(const FollowCommandOptions& command, std::FILE* out, std::FILE* errors)
{
    const std::string& scriptFile = command.scriptFile;
    const std::string& audioFile = command.audioFile;
    const bool localEngine = command.localEngine;
    const bool realTime = command.realTime;
    const ReadResult read = readWholeFile(scriptFile);
    if (read.status != ReadStatus::ok) {
        std::fprintf(errors, "tavilo follow: cannot read %s\n", scriptFile.c_str());
        return 1;
    }
    const std::string& script = read.contents;
    auto audio = readWavFile(audioFile);
    if (!audio.error.empty()) {
        std::fprintf(errors, "tavilo follow: %s: %s\n", audioFile.c_str(), audio.error.c_str());
        return 1;
    }
    FollowRecordingOptions options;
    options.engine = localEngine ? RecognizerKind::local : RecognizerKind::system;
    options.realTime = realTime;
    options.generalModel = command.generalModel;
    options.onCursorChange = [out](const FollowCursorChange& change) {
        std::fprintf(out, "%8.3f  cursor %5lld  %-12s  offset %6lld  line %lld: %s\n", change.audioSeconds,
            static_cast<long long>(change.cursor), alignmentDecisionName(change.decision),
            static_cast<long long>(change.charOffset), static_cast<long long>(change.lineIndex + 1), change.line.c_str());
        std::fflush(out);
    };
    if (localEngine && !realTime)
        std::fprintf(out, "# the local engine decodes beside the recording: playing it in real time\n");
    // The samples are moved into a shared const buffer, which leaves `audio.samples` empty
    // afterwards.
    const auto report = followRecording(
        script, std::make_shared<const std::vector<float>>(std::move(audio.samples)), options);
    if (report.changes.empty())
        std::fprintf(out, "# status: %s\n", report.finalStatus.c_str());
    std::fprintf(out, "sentences reached: %lld of %zu\n", static_cast<long long>(report.sentencesReached),
        report.sentenceStartTokens.size());
    std::fprintf(out, "last line reached: %s\n", report.lastLineReached ? "yes" : "no");
    std::fprintf(out, "restarts: %lld\n", static_cast<long long>(report.restarts));
    std::fprintf(out, "backward jumps: %lld\n", static_cast<long long>(report.backwardJumps));
    std::fprintf(out, "words with a pronunciation: %.1f %%\n", report.pronouncedShare * 100);
    std::fprintf(out, "load: %.3f s\n", report.loadSeconds);
    std::fprintf(out, "real-time factor: %.3f (%.2f s of decoding for %.2f s of audio)\n", report.realTimeFactor(),
        report.decodeSeconds, report.audioSeconds);
    if (command.printTranscript)
        std::fprintf(out, "transcript: %s\n", report.transcript.c_str());
    // No cursor change counts as following that could not start, even though the summary has
    // already been printed.
    return report.changes.empty() ? 1 : 0;
}

} // namespace tavilo
