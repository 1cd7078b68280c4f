// The following view offscreen, driven by a voice-follow controller that hears a fake
// recogniser in virtual time: the highlight moves with the reading, the reading line comes to
// rest at the anchor height, a reread or a narrower view moves it back, a new script starts
// at the top, and frames reach the diagnostics log.

#include "follow/DistinctSounds.h"
#include "follow/FakeSystemSpeech.h"
#include "follow/FakeWordTimedEngine.h"

#include "TempDir.h"
#include "base/ManualLoop.h"
#include "base/NotificationCenter.h"
#include "base/PreferencesStore.h"
#include "follow/PhoneticKey.h"
#include "follow/VoiceFollowController.h"
#include "strings/LocalizationManager.h"
#include "ui/follow/FollowingPrompterView.h"

#include "OffscreenQt.h"

#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

using namespace tavilo;
using namespace tavilo::testing_support;
using namespace std::chrono_literals;

namespace {

// What a band of pixels shows.
struct Ink {
    int brightest = 0; // grey level of the brightest pixel that is not green
    int green = 0; // pixels clearly green
};

class FollowingViewTest : public OffscreenQtTest {
protected:
    static constexpr int kPerLine = 10;
    static constexpr double kFontSize = 24;

    FollowingViewTest()
        : localization(preferences, notifications)
        , diagnostics(logs.path(), FollowDiagnostics::Options { 1 << 20, {}, "follow.jsonl" })
        , controller(VoiceFollowServices { loop, localization, systemEngines, permissions, localEngines,
              resources.path(), diagnostics })
        , characters(distinctSoundCharacters(160))
    {
    }
    ~FollowingViewTest() override
    {
        view.reset();
        controller.stop();
        loop.runPending();
    }

    // Lines of kPerLine characters, from character `from` on.
    std::string script(size_t from, size_t count) const
    {
        std::string text;
        for (size_t i = from; i < from + count; ++i) {
            if (i > from && (i - from) % kPerLine == 0)
                text += '\n';
            text += characters[i];
        }
        return text;
    }
    std::string spoken(size_t from, size_t to) const
    {
        std::string text;
        for (size_t i = from; i < to; ++i)
            text += characters[i];
        return text;
    }

    void show(double anchorFraction = FollowingPrompterView::kFloatingAnchorFraction, QSize size = QSize(400, 150))
    {
        view = std::make_unique<FollowingPrompterView>(controller, loop, diagnostics, kFontSize, anchorFraction);
        view->resize(size);
        view->show();
        loop.runPending();
    }

    // Reads on at about ten characters a second, as the recogniser hears it.
    void readUpTo(size_t to, size_t from = 0)
    {
        for (size_t heard = from + 3; heard <= to; heard = std::min(heard + 3, to)) {
            systemEngines.running()->say(spoken(0, heard));
            loop.advance(300ms);
            if (heard == to)
                break;
        }
        loop.advance(1500ms); // the highlight and the scroll come to rest
    }

    FollowingTextCanvas& canvas() { return view->canvas(); }

    QImage picture()
    {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        view->render(&image);
        return image;
    }

    // The ink inside line `index`'s box as it stands in the view.
    Ink inkOfLine(const QImage& image, size_t index)
    {
        const TextLineBox& box = canvas().lines()[index];
        const int top = std::max(0, static_cast<int>(std::ceil(box.top - canvas().scrollY())) + 1);
        const int bottom = std::min(image.height(), static_cast<int>(box.bottom() - canvas().scrollY()) - 1);
        Ink ink;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qGreen(p) - qRed(p) > 80)
                    ++ink.green;
                else
                    ink.brightest = std::max(ink.brightest, qGray(p));
            }
        }
        return ink;
    }

    // Where the scroll lead sits below the top edge, and where the anchor says it should.
    std::pair<double, double> leadAndAnchor()
    {
        const int64_t lead = static_cast<int64_t>(controller.scrollCharOffset().get());
        const LeadLine line = *canvas().leadLineOf(lead);
        const double below = line.top + line.along * line.height - canvas().scrollY();
        return { below, readingAnchor(view->height(), line.height, FollowingPrompterView::kFloatingAnchorFraction) };
    }

    ManualLoop loop;
    PreferencesStore preferences;
    NotificationCenter notifications;
    LocalizationManager localization;
    TempDir resources;
    TempDir logs;
    FakeSystemFactory systemEngines;
    FakePermissions permissions;
    FakeEngineFactory localEngines;
    FollowDiagnostics diagnostics;
    VoiceFollowController controller;
    std::vector<std::string> characters;
    std::unique_ptr<FollowingPrompterView> view;
};

TEST_F(FollowingViewTest, TheHighlightFollowsTheReadingAndTheReadingLineRestsAtTheAnchor)
{
    controller.start(script(0, 120), "zh-CN", RecognizerKind::system);
    show();
    ASSERT_EQ(canvas().lines().size(), 12u); // one line per script line at this width
    EXPECT_DOUBLE_EQ(canvas().scrollY(), 0);

    readUpTo(64);
    const int64_t reading = canvas().paintedHighlight();
    EXPECT_NEAR(static_cast<double>(reading), controller.displayCharOffset().get(), 1.0);
    EXPECT_GE(reading, 64 + 5); // 64 characters read, and five line breaks among them

    // Read lines dimmed, the last six characters green, the rest white.
    const QImage image = picture();
    const size_t readingLine = canvas().lines().lineAt(canvas().utf16().offsetOf(reading - 1));
    const FollowTextLines::Range inView = canvas().lines().linesBetween(canvas().scrollY(), canvas().scrollY() + 150);
    ASSERT_LT(inView.first, readingLine);
    ASSERT_GT(inView.last, readingLine + 1);
    const int64_t greenFrom = canvas().utf16().offsetOf(reading - kReadingSpan);
    const int64_t greenTo = canvas().utf16().offsetOf(reading);
    for (size_t line = inView.first; line < inView.last; ++line) {
        SCOPED_TRACE(line);
        const Ink ink = inkOfLine(image, line);
        const TextLineBox& box = canvas().lines()[line];
        if (box.start < greenTo && box.end > greenFrom) {
            EXPECT_GT(ink.green, 20);
        } else if (box.end <= greenFrom) {
            EXPECT_EQ(ink.green, 0);
            EXPECT_GT(ink.brightest, 60);
            EXPECT_LT(ink.brightest, 0.48 * 255 + 12);
        } else {
            EXPECT_EQ(ink.green, 0);
            EXPECT_GT(ink.brightest, 230);
        }
    }

    // The scroll lead rests at 0.3 of the height, as far as the room for two lines allows.
    EXPECT_TRUE(canvas().relocating() == false);
    EXPECT_DOUBLE_EQ(canvas().scrollY(), canvas().targetY());
    const auto [below, anchor] = leadAndAnchor();
    EXPECT_GT(canvas().scrollY(), 100);
    EXPECT_NEAR(below, anchor, 0.01);
    EXPECT_DOUBLE_EQ(anchor, 45);
}

TEST_F(FollowingViewTest, AGlideFinishesAfterTheControllerStops)
{
    controller.start(script(0, 120), "zh-CN", RecognizerKind::system);
    show();
    systemEngines.running()->say(spoken(0, 40)); // a jump: the offsets move at once
    loop.runPending();
    const double glidingFrom = canvas().scrollY();
    ASSERT_FALSE(canvas().scrollY() == canvas().targetY());
    controller.stop(); // nothing is published any more
    loop.advance(100ms);
    EXPECT_GT(canvas().scrollY(), glidingFrom);
    loop.advance(500ms);
    EXPECT_DOUBLE_EQ(canvas().scrollY(), canvas().targetY());
    EXPECT_EQ(loop.pendingTimerCount(), 0u); // and then no frames are asked for
}

TEST_F(FollowingViewTest, ARereadScrollsBackAndANewScriptStartsAtTheTop)
{
    controller.start(script(0, 120), "zh-CN", RecognizerKind::system);
    show();
    readUpTo(90);
    const double deep = canvas().scrollY();
    ASSERT_GT(deep, 150);

    // The speaker goes back twenty characters: the controller counts a reread, then moves the
    // offsets back; the view takes both as one frame, or it would refuse to move up.
    systemEngines.running()->end();
    loop.advance(250ms);
    systemEngines.running()->say(spoken(60, 70));
    ASSERT_EQ(controller.rereadRevision().get(), 1);
    loop.advance(1500ms);
    EXPECT_LT(canvas().scrollY(), deep - 60);
    const auto [below, anchor] = leadAndAnchor();
    EXPECT_NEAR(below, anchor, 0.01);

    // A new script: back to the top, nothing read.
    controller.start(script(120, 30), "zh-CN", RecognizerKind::system);
    loop.runPending();
    EXPECT_DOUBLE_EQ(canvas().scrollY(), 0);
    EXPECT_EQ(canvas().paintedHighlight(), 0);
    EXPECT_EQ(canvas().lines().size(), 3u);
    const QImage image = picture();
    for (size_t line = 0; line < 3; ++line) {
        const Ink ink = inkOfLine(image, line);
        EXPECT_EQ(ink.green, 0);
        EXPECT_GT(ink.brightest, 230);
    }
}

TEST_F(FollowingViewTest, ANarrowerViewLaysOutAgainAndKeepsTheReadingLineAtTheAnchor)
{
    controller.start(script(0, 120), "zh-CN", RecognizerKind::system);
    show();
    readUpTo(64);
    const size_t linesBefore = canvas().lines().size();
    view->resize(150, 150); // each script line now wraps
    EXPECT_GT(canvas().lines().size(), linesBefore);
    loop.advance(1s);
    const auto [below, anchor] = leadAndAnchor();
    EXPECT_NEAR(below, anchor, 0.01);

    view->resize(400, 150); // wider again: the reading line is now higher up, and followed there
    loop.advance(1s);
    EXPECT_EQ(canvas().lines().size(), linesBefore);
    const auto [belowAgain, anchorAgain] = leadAndAnchor();
    EXPECT_NEAR(belowAgain, anchorAgain, 0.01);
}

TEST_F(FollowingViewTest, DrawnFramesGoToTheDiagnosticsLog)
{
    controller.start(script(0, 120), "zh-CN", RecognizerKind::system);
    show();
    readUpTo(25); // the middle of the third line, and the lead stays on it
    picture();
    diagnostics.flush();

    std::ifstream file(logs.path() / "follow.jsonl");
    std::vector<nlohmann::json> frames;
    for (std::string line; std::getline(file, line);) {
        const auto record = nlohmann::json::parse(line);
        if (record["event"] == "frame")
            frames.push_back(record["values"]);
    }
    ASSERT_FALSE(frames.empty());
    const nlohmann::json& last = frames.back();
    std::set<std::string> names;
    for (const auto& [name, value] : last.items())
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string> { "currentVisible", "followingLines", "fontSize", "height", "lineHeight",
                         "nextVisible", "scrollError", "sequence", "sinceRecognitionMs", "width" }));
    EXPECT_EQ(last["sequence"], controller.diagnosticSequence());
    EXPECT_EQ(last["currentVisible"], 1);
    EXPECT_EQ(last["nextVisible"], 1);
    EXPECT_EQ(last["width"], 400);
    EXPECT_EQ(last["height"], 150);
    EXPECT_EQ(last["fontSize"], kFontSize);
    EXPECT_EQ(last["scrollError"], 0);
    EXPECT_GT(last["sinceRecognitionMs"].get<double>(), 1000);
}

TEST_F(FollowingViewTest, WithoutAScriptNothingIsDrawnOrScrolled)
{
    show();
    const QImage image = picture();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0));
    }
    EXPECT_DOUBLE_EQ(canvas().scrollY(), 0);
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

} // namespace
