// The microphone path for real: a private PulseAudio server with a null sink, speech played
// into the sink, and Tavilo capturing the sink's monitor as its default source.
#include "../follow/SpokenScript.h"

#include "base/ManualLoop.h"
#include "base/NotificationCenter.h"
#include "base/PreferencesStore.h"
#include "follow/PocketSphinxEngines.h"
#include "follow/VoiceFollowController.h"
#include "platform/pulse/PulseAudioSource.h"
#include "strings/LocalizationManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Declared so that posix_spawnp hands the test's own environment, including the PULSE_SERVER set
// by PrivatePulseServer, to each child it starts.
extern char** environ;

namespace tavilo {
namespace {

// Starts the program named by the first argument, looked up on PATH, with all the arguments as its
// argv, and returns its pid without waiting for it, or -1 if it could not be started.
pid_t spawn(const std::vector<std::string>& arguments)
{
    // The pointers refer into the strings of arguments, so those must outlive the spawn call;
    // const_cast is needed because posix_spawnp takes non-const char pointers.
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // exec-style argument lists must end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// A PulseAudio server of the test's own, reachable through PULSE_SERVER while it lives.
class PrivatePulseServer {
public:
    PrivatePulseServer()
    {
        // mkdtemp rewrites the XXXXXX in place, which is why this is a writable array rather than
        // a string literal.
        char folder[] = "/tmp/tavilo-pulse-XXXXXX";
        m_dir = mkdtemp(folder);
        const auto socket = m_dir / "native";
        std::ofstream(m_dir / "server.pa") << "load-module module-null-sink sink_name=speech rate=16000\n"
                                           << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                           << socket.string() << "\n"
                                           << "set-default-source speech.monitor\n";
        // Set before spawning so the daemon inherits them and so PulseAudio clients in this
        // process, such as PulseAudioSource, reach the private socket.
        setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", m_dir.c_str(), 1);
        setenv("PULSE_STATE_PATH", m_dir.c_str(), 1);
        m_pid = spawn({ "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
            "--log-target=file:" + (m_dir / "log").string(), "-F", (m_dir / "server.pa").string() });
        // Polls every 20 ms for up to 10 seconds until the daemon has created its socket; a failed
        // spawn (pid -1) skips the wait at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_pid > 0 && !std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Readiness rests only on the socket existing, so a daemon that is slow past the deadline
        // counts as not ready.
        m_ready = std::filesystem::exists(socket);
    }
    ~PrivatePulseServer()
    {
        if (m_pid > 0) {
            // SIGTERM then waitpid, so the daemon is gone and reaped before its folder is removed.
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        unsetenv("PULSE_SERVER");
        std::filesystem::remove_all(m_dir);
    }
    bool ready() const { return m_ready; }
    const std::filesystem::path& dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    bool m_ready = false;
};

// The real controller with the real recognisers listening to the default PulseAudio source.
struct MicrophoneWorld {
    // Members are built in declaration order, and later ones take earlier ones by reference, so
    // this order must be kept.
    ManualLoop loop;
    PreferencesStore preferences;
    NotificationCenter notifications;
    LocalizationManager localization { preferences, notifications };
    FollowDiagnostics diagnostics;
    GrantedSpeechPermissions permissions;
    PulseAudioSourceFactory microphone;
    PocketSphinxSpeechEngineFactory engines { loop, microphone };
    PocketSphinxWordTimedEngineFactory localEngines { microphone };
    VoiceFollowController controller {
        VoiceFollowServices { loop, localization, engines, permissions, localEngines, {}, diagnostics }
    };
};

TEST(PulseCapture, FollowsSpeechPlayedIntoTheDefaultSource)
{
    const std::string script = "Good morning everyone, and thank you for coming today.\n"
                               "It listens to the microphone and compares every word with the script.\n"
                               "Thank you for listening, and enjoy the rest of the conference.\n";
    auto speech = spoken::speak(script);
    ASSERT_FALSE(speech.empty()) << "espeak-ng is needed to speak the script";
    PrivatePulseServer server;
    ASSERT_TRUE(server.ready()) << "pulseaudio did not start";
    // 8000 zero samples give half a second of silence before the speech at the 16000 samples per
    // second the test assumes below.
    std::vector<float> audio(8000, 0.0f);
    audio.insert(audio.end(), speech.begin(), speech.end());
    spoken::writeWav(server.dir() / "speech.wav", audio);

    MicrophoneWorld world;
    ManualLoop& loop = world.loop;
    VoiceFollowController& controller = world.controller;
    float loudest = 0;
    auto level = controller.audioLevel().observe([&](float l) { loudest = std::max(loudest, l); });

    controller.start(script, "en-US", RecognizerKind::system);
    // Runs the work start() posted, so isListening reflects whether capture actually began.
    loop.runPending();
    ASSERT_TRUE(controller.isListening().get()) << controller.status().get();
    // paplay writes into the null sink "speech", whose monitor is the default source, so the
    // controller hears the file as microphone input.
    const pid_t player = spawn({ "paplay", "--device=speech", (server.dir() / "speech.wav").string() });
    ASSERT_GT(player, 0);
    // Time budget is the audio length plus 3 seconds; e.g. 8000 silent samples plus 48000 speech
    // samples give 3.5 + 3 = 6.5 seconds.
    const double seconds = static_cast<double>(audio.size()) / 16000 + 3;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    const auto total = static_cast<int64_t>(controller.scriptTokens().size());
    // Stops once every script token is reached or time runs out; each pass waits up to 20 ms for
    // posted work, then advances the manual loop's clock by the real time passed so its timers
    // keep pace with the audio.
    while (elapsed < seconds && controller.cursor().get() < total) {
        loop.waitForPosted(std::chrono::milliseconds(20));
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        loop.advanceSeconds(now - elapsed);
        elapsed = now;
    }
    waitpid(player, nullptr, 0);
    controller.stop();
    // Allows up to three tokens short of the end, since the last words may not be recognised
    // before playback stops.
    EXPECT_GE(controller.cursor().get(), total - 3) << controller.recognizedText().get();
    EXPECT_GT(loudest, 0.1f);
}

TEST(PulseCapture, WithoutAServerThereIsNoMicrophone)
{
    // A socket path that does not exist, so any connection attempt fails.
    setenv("PULSE_SERVER", "unix:/nonexistent/tavilo-no-pulse", 1);
    PulseAudioSource source;
    EXPECT_EQ(source.start([](const std::vector<float>&) {}, {}), SystemSpeechEngine::noMicrophoneError());

    MicrophoneWorld world;
    ManualLoop& loop = world.loop;
    VoiceFollowController& controller = world.controller;
    controller.start("hello world", "en-US", RecognizerKind::system);
    loop.runPending();
    EXPECT_FALSE(controller.isListening().get());
    EXPECT_EQ(controller.status().get(), "启动失败：Tavilo 3: No microphone input (sample rate 0).");
    unsetenv("PULSE_SERVER");
}

} // namespace
} // namespace tavilo
