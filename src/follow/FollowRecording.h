#pragma once

#include "follow/AlignmentConfig.h"
#include "follow/SphinxScriptModel.h"
#include "follow/VoiceFollowController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavilo {

// Runs the real controller with the real recognisers on a recording instead of the
// microphone: how a setup is checked without a microphone, and how following is measured.
struct FollowRecordingOptions {
    RecognizerKind engine = RecognizerKind::system;
    std::string localeID = "en-US";
    // Play the recording at its own pace; otherwise as fast as decoding allows, with the
    // controller's clock kept on the recording's time. The word-timed engine decodes on its
    // own thread beside the recording, so it always plays in real time.
    bool realTime = false;
    SphinxModelPaths modelPaths = SphinxModelPaths::fromEnvironment();
    // The system recogniser with its general language model instead of the script's.
    bool generalModel = false;
    std::string espeakProgram = findEspeakProgram();
    // Called on the main thread at every cursor change, as it happens.
    std::function<void(const struct FollowCursorChange&)> onCursorChange;
};

struct FollowCursorChange {
    double audioSeconds = 0; // recording time when the controller moved the cursor
    int64_t cursor = 0;
    AlignmentDecision decision = AlignmentDecision::empty;
    int64_t charOffset = 0;  // where the confirmed tokens end
    int64_t lineIndex = 0;   // the line that offset lies in
    std::string line;
};

struct FollowRecordingReport {
    std::vector<FollowCursorChange> changes;
    std::vector<int64_t> sentenceStartTokens; // token index where each sentence of the script starts
    std::vector<double> sentenceReachedAt;    // recording time the cursor entered each sentence; <0 never
    int64_t sentencesReached = 0;
    bool lastLineReached = false;
    int64_t restarts = 0;
    int64_t backwardJumps = 0;
    double audioSeconds = 0;
    double decodeSeconds = 0; // the recogniser's own time
    double loadSeconds = 0;   // building the script's model and loading the decoder
    double pronouncedShare = 0;
    std::string finalStatus;
    std::string transcript; // the recogniser's last transcript
    std::string error;      // the run could not happen (no script, unreadable audio)

    double realTimeFactor() const { return audioSeconds > 0 ? decodeSeconds / audioSeconds : 0; }
};

// Where each sentence starts, as token indices: after ".", "!", "?", their full-width forms
// and line breaks.
std::vector<int64_t> sentenceStartTokens(const std::string& preparedScript, const std::vector<ScriptToken>& tokens);

FollowRecordingReport followRecording(
    const std::string& script, std::shared_ptr<const std::vector<float>> samples, const FollowRecordingOptions& options);

} // namespace tavilo
