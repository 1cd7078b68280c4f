// The voice-follow test window offscreen, with the real recogniser on a spoken recording.
#include "ui/follow/VoiceFollowWindow.h"

#include "../../follow/SpokenScript.h"
#include "PanelWorld.h"
#include "follow/WavFileAudioSource.h"
#include "strings/StringTable.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace tavilo;

namespace {

// Three script lines, so the follow test below counts line index 2 as the last one.
const char* kScript = "Good morning everyone, and thank you for coming today.\n"
                      "It listens to the microphone and compares every word with the script.\n"
                      "Thank you for listening, and enjoy the rest of the conference.\n";

class VoiceFollowWindowTest : public PanelWorld {
protected:
    // Runs the loop on the recording's clock until the recording has been heard.
    void listen(double seconds)
    {
        // The end is measured on the loop's virtual clock, not the wall clock.
        const auto end = loop.now() + toDuration(seconds);
        while (loop.now() < end) {
            // Each pass waits up to 5 ms for work posted to the loop, then steps virtual time by
            // one 16 ms frame, so the recording and the loop keep pace.
            loop.waitForPosted(std::chrono::milliseconds(5));
            loop.advanceSeconds(0.016);
            QApplication::processEvents();
        }
    }
};

TEST_F(VoiceFollowWindowTest, WithoutARecognizerTheStatusSaysWhatIsMissing)
{
    // No microphone is set in this test, so the window reports a missing recognizer rather than
    // showing lines.
    app.applicationDidFinishLaunching();
    app.model().script = std::string(kScript);
    VoiceFollowWindow window(app);
    window.open();
    // Before any choice is made, the window offers zh-CN.
    EXPECT_EQ(window.languageChoice(), "zh-CN");
    window.startOrStop();
    loop.runPending();
    EXPECT_FALSE(window.showsLines());
    EXPECT_EQ(window.statusText().toStdString(), app.localization().text(LK::vfUnavailable) + " [recognizer=nil]");
}

TEST_F(VoiceFollowWindowTest, FollowsTheReadingToTheLastLine)
{
    auto speech = spoken::speak(kScript);
    // An empty result means the speech could not be produced, and the test cannot go on.
    ASSERT_FALSE(speech.empty()) << "espeak-ng is needed to speak the script";
    // Real-time pacing: the loop below advances virtual time with the recording.
    WavFileAudioSourceFactory recording(
        std::make_shared<const std::vector<float>>(std::move(speech)), WavFileAudioSource::Pacing::realTime);
    app.setMicrophone(&recording);
    app.applicationDidFinishLaunching();
    app.model().script = std::string(kScript);

    VoiceFollowWindow window(app);
    window.resize(720, 300);
    window.open();
    // The script is English, so the default zh-CN is switched.
    window.setLanguageChoice("en-US");
    window.startOrStop();
    loop.runPending();
    EXPECT_TRUE(window.showsLines());
    EXPECT_FALSE(window.languagePickerEnabled());
    listen(1.0);
    const int64_t lastLine = 2;
    // Pacing is real time, so a wall-clock deadline of 20 seconds bounds the wait if following
    // stalls.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (window.linesView().currentLine() < lastLine && std::chrono::steady_clock::now() < deadline)
        listen(0.5);
    EXPECT_EQ(window.linesView().currentLine(), lastLine);

    // A second call stops following and unlocks the language picker.
    window.startOrStop();
    EXPECT_FALSE(window.showsLines());
    EXPECT_TRUE(window.languagePickerEnabled());
}

} // namespace
