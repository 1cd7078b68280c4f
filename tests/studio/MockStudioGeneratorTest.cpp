/*
 * Pins down the mock studio generator: sampleText builds a fixed script from a request's template
 * id, locale, target duration and fields, chunks splits text into six-grapheme pieces, and stream
 * delivers those pieces on a ManualLoop timer. The sample tests compare whole texts or the section
 * labels, and one feeds the text to CueScript::parse to show that labels become time budgets and
 * '>?' lines become optional materials. The stream tests advance the loop by hand, so every
 * delivery time is exact, and they cover timing, the end callback, cancelling and dropping the
 * handle.
 */
#include "base/GraphemeText.h"
#include "base/ManualLoop.h"
#include "cue/CueScript.h"
#include "studio/MockStudioGenerator.h"

#include <gtest/gtest.h>

#include <regex>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

// Fixes effort "deep" and version 1; a later test varies these to show the sample ignores them.
StudioRequest request(std::string templateId, std::string locale, int64_t seconds,
    std::map<std::string, std::string> fields = {})
{
    StudioRequest r;
    r.templateId = std::move(templateId);
    r.templateVersion = 1;
    r.locale = std::move(locale);
    r.targetDurationSec = seconds;
    r.fields = std::move(fields);
    r.effort = "deep";
    return r;
}

std::vector<std::string> labels(const std::string& text)
{
    std::vector<std::string> found;
    // Captures the minute:second label at the end of each "## " heading line; the three spaces
    // before the bracket are part of the format.
    const std::regex heading(R"(^## .*   (\[\d+:\d\d\])$)", std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), heading); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

TEST(MockSample, EnglishIsWordForWordWithTheTopicFilledIn)
{
    // "en-US" gets the same English sample as "en" in the other tests.
    const std::string text = MockStudioGenerator::sampleText(request("product-intro", "en-US", 60, { { "topic", "demos" } }));
    EXPECT_EQ(text,
        "## Hook   [0:04]\n"
        "(Mock draft) Still spending hours on demos? Here's the shortcut.\n"
        "> Tip: high energy, look at the lens\n"
        "\n"
        "## Pain   [0:10]\n"
        "You've tried the usual way. It eats your whole evening, and the result still feels off.\n"
        "\n"
        "## The fix   [0:33]\n"
        "Here's what actually works, in three moves.\n"
        "First, start from a template instead of a blank page.\n"
        "Second, lock the structure before polishing words.\n"
        "Third, read it out loud once — your ears catch what your eyes miss.\n"
        "> Data: placeholder — replace with your own number\n"
        ">? Optional: mention a personal anecdote\n"
        "\n"
        "## Call to action   [0:07]\n"
        "Follow for the next one — I'll share the exact template I use.");
}

TEST(MockSample, SectionLabelsFollowTheTargetDuration)
{
    using Labels = std::vector<std::string>;
    // The labels need not add up to the target: at 180 s they are 14 + 30 + 99 + 21 = 164 seconds.
    EXPECT_EQ(labels(MockStudioGenerator::sampleText(request("x", "en", 180))), (Labels { "[0:14]", "[0:30]", "[1:39]", "[0:21]" }));
    // Every target under 30 s, zero and negative included, gives one set of labels, which differs
    // from the 60-second set of 0:04, 0:10, 0:33 and 0:07.
    for (int64_t below : { 0, 10, 29, -5 })
        EXPECT_EQ(labels(MockStudioGenerator::sampleText(request("x", "en", below))), (Labels { "[0:04]", "[0:05]", "[0:16]", "[0:04]" }))
            << below;

    const CueScript outline = CueScript::parse(MockStudioGenerator::sampleText(request("x", "en", 180)));
    ASSERT_EQ(outline.sections.size(), 4u);
    std::vector<int64_t> budgets;
    for (const CueSection& section : outline.sections)
        budgets.push_back(section.timeBudgetSeconds.value_or(-1));
    // "[1:39]" parses as 99 seconds; -1 would mark a section whose label did not parse.
    EXPECT_EQ(budgets, (std::vector<int64_t> { 14, 30, 99, 21 }));
    EXPECT_EQ(outline.sections[2].materials.size(), 2u);
    // The third section has two quoted lines, and only the one written "> ?" without the space,
    // i.e. ">?", is optional.
    EXPECT_TRUE(outline.sections[2].materials[1].isOptional);
}

TEST(MockSample, GeneralChineseIsWordForWordWithItsFallbacks)
{
    // "rewrite" has no Chinese sample of its own and gets the general one; with no fields the
    // topic is 「示例主题」, and the opening line shows the 60 s target.
    const std::string text = MockStudioGenerator::sampleText(request("rewrite", "zh", 60));
    EXPECT_EQ(text,
        "## 钩子   [0:04]\n"
        "（示例稿）还在为「示例主题」头疼？接下来 60 秒讲透它。\n"
        "> 提示：语速快、直视镜头\n"
        "\n"
        "## 痛点   [0:10]\n"
        "老办法费时费力，效果还不稳定。\n"
        "\n"
        "## 干货   [0:33]\n"
        "第一，先搭结构。\n"
        "第二，再填内容。\n"
        "第三，读一遍出声改。\n"
        "> 数据：占位——替换成你的真实数字\n"
        ">? 备用：加一个自己的案例\n"
        "\n"
        "## 行动号召   [0:07]\n"
        "点个关注，下期把我的模板直接发你。");
    // Filled slots, a value over several lines, and the later ids used when corePoints is absent.
    const std::string filled = MockStudioGenerator::sampleText(request("short-video", "zh", 60,
        { { "topic", "剪辑" }, { "painPoint", "剪一条要一晚上" }, { "keyPoints", "先粗剪\n再精修" }, { "highlights", "不用" } }));
    EXPECT_NE(filled.find("（示例稿）还在为「剪辑」头疼？"), std::string::npos);
    // painPoint replaces the whole pain paragraph rather than being inserted into it.
    EXPECT_NE(filled.find("## 痛点   [0:10]\n剪一条要一晚上\n\n"), std::string::npos);
    // A value that spans lines is kept as separate lines, in place of the three numbered steps.
    EXPECT_NE(filled.find("## 干货   [0:33]\n先粗剪\n再精修\n> 数据"), std::string::npos);
}

TEST(MockSample, LiveOpeningProductAndInterviewHaveTheirOwnChineseSamples)
{
    // hostName fills both the greeting and the repeated welcome, and mainPush fills the "重点是"
    // line.
    EXPECT_EQ(MockStudioGenerator::sampleText(request("live-opening", "zh", 100,
                  { { "topic", "护肤" }, { "hostName", "小林" }, { "mainPush", "面霜" } })),
        "## 开场打招呼   [0:15]\n"
        "（示例稿）欢迎刚进直播间的朋友，我是小林。今天咱们聊：护肤。\n"
        "> 提示：微笑，扫一遍弹幕\n"
        "\n"
        "## 今天播什么   [0:25]\n"
        "今晚三个看点：干货、福利、还有一个小惊喜。\n"
        "重点是：面霜。\n"
        "\n"
        "## 留人理由   [0:25]\n"
        "整点有抽奖，别走开。\n"
        "> 必讲：报出具体福利时间点\n"
        "\n"
        "## 互动指令   [0:15]\n"
        "想听的朋友扣个 1，让我看看今天来了多少老朋友。\n"
        "\n"
        "## 循环欢迎段   [0:20]\n"
        "刚进来的朋友，我是小林，今天讲护肤，整点有福利，先点个关注不迷路。\n"
        ">? 每 10–15 分钟复播一次");
    const std::string live = MockStudioGenerator::sampleText(request("live-opening", "zh", 60));
    // Without hostName the host is called 主播, and without a topic the placeholder topic is used.
    EXPECT_NE(live.find("我是主播。今天咱们聊：示例主题。"), std::string::npos);
    // Without mainPush a different sentence appears, not "重点是" with a placeholder.
    EXPECT_NE(live.find("重点内容马上展开。"), std::string::npos);

    // The topic wins over the product name, but the product sample uses the product name alone.
    const std::string product = MockStudioGenerator::sampleText(request("product-intro", "zh", 100,
        { { "topic", "话题" }, { "productName", "护腰靠垫" }, { "priceOffer", "到手价 199。" } }));
    // priceOffer is placed word for word in front of the fixed call to buy.
    EXPECT_EQ(product,
        "## 场景痛点   [0:15]\n"
        "（示例稿）每天下班腰酸背痛，站也不是坐也不是？\n"
        "\n"
        "## 产品登场   [0:12]\n"
        "护腰靠垫——一句话定位待填。\n"
        "\n"
        "## 核心卖点   [0:40]\n"
        "卖点一\n"
        "卖点二\n"
        "> 按 FAB 展开：特性 → 优势 → 对你意味着什么\n"
        "\n"
        "## 信任状   [0:12]\n"
        "很多老客户都在回购。\n"
        ">? 此处补一个具体数字\n"
        "\n"
        "## 价格与行动   [0:21]\n"
        "到手价 199。现在点下方链接就能带回家。");
    EXPECT_EQ(product.find("话题"), std::string::npos);

    const std::string interview = MockStudioGenerator::sampleText(request("interview", "zh", 100, { { "targetRole", "产品经理" } }));
    // targetRole fills the one-line pitch; the other sections are fixed text.
    EXPECT_EQ(interview,
        "## 一句话定位   [0:12]\n"
        "（示例稿）面试官好，我是一名面向「产品经理」的候选人，擅长把想法落成结果。\n"
        "\n"
        "## 关键经历   [0:50]\n"
        "经历一：情境、行动、结果。\n"
        "经历二：情境、行动、结果。\n"
        "> STAR：情境-任务-行动-结果\n"
        ">? 此处补一个具体数字\n"
        "\n"
        "## 能力匹配   [0:20]\n"
        "这两段经历正好对应岗位最看重的能力。\n"
        "> 追问预演：这个项目里你个人的贡献是什么？\n"
        "\n"
        "## 求职动机与收束   [0:18]\n"
        "我关注贵司很久，这个岗位和我的路径高度契合。期待有机会深入交流。");

    // Without topic, productName or targetRole the topic is the placeholder, in English too.
    EXPECT_NE(MockStudioGenerator::sampleText(request("live-opening", "en", 60, { { "hostName", "Sam" } }))
                  .find("Still spending hours on 示例主题?"),
        std::string::npos);
    // With both topic and productName the English sample uses topic, here "a".
    EXPECT_NE(MockStudioGenerator::sampleText(request("x", "en", 60, { { "topic", "a" }, { "productName", "b" } }))
                  .find("hours on a?"),
        std::string::npos);
}

TEST(MockSample, IgnoresToneEffortVersionAndRegenerate)
{
    StudioRequest first = request("interview", "zh", 90, { { "targetRole", "设计师" } });
    StudioRequest second = first;
    second.regenerate = true;
    second.tone = StudioTone::humorous;
    second.effort = "fast";
    second.templateVersion = 7;
    // Regenerating therefore gives the same draft as the first request.
    EXPECT_EQ(MockStudioGenerator::sampleText(first), MockStudioGenerator::sampleText(second));
}

TEST(MockChunks, AreSixCharactersWithAShorterLastOne)
{
    EXPECT_EQ(MockStudioGenerator::chunks("abcdefghijkl"), (std::vector<std::string> { "abcdef", "ghijkl" }));
    // Full-width characters count one each, although each takes three bytes.
    EXPECT_EQ(MockStudioGenerator::chunks("（示例稿）还在为「x"), (std::vector<std::string> { "（示例稿）还", "在为「x" }));
    // A flag and a letter with its accent are one character each.
    EXPECT_EQ(MockStudioGenerator::chunks("🇨🇳e\u0301abcdZ"), (std::vector<std::string> { "🇨🇳e\u0301abcd", "Z" }));
    // Empty text gives no chunks at all, not one empty chunk.
    EXPECT_TRUE(MockStudioGenerator::chunks("").empty());
}

// What a stream's two callbacks reported, with each chunk's arrival time measured from the start.
struct Received {
    std::vector<std::string> chunks;
    std::vector<Duration> times;
    bool ended = false;
    std::optional<StudioError> error;
};

TEST(MockStream, DeliversSixCharactersEvery18MillisecondsOnTheLoop)
{
    ManualLoop loop;
    MockStudioGenerator generator(loop);
    const StudioRequest r = request("live-opening", "zh", 120, { { "topic", "秋冬护肤" } });
    const std::string text = MockStudioGenerator::sampleText(r);
    const MonotonicTime start = loop.now();
    Received received;
    auto stream = generator.stream(r, StudioStreamConsumer {
        [&](std::string chunk) {
            received.chunks.push_back(std::move(chunk));
            received.times.push_back(loop.now() - start);
        },
        [&](std::optional<StudioError> error) {
            received.ended = true;
            received.error = error;
        } });
    // Even the first chunk, due at offset zero, waits until the loop runs.
    EXPECT_TRUE(received.chunks.empty()) << "nothing inside stream()";
    // Ten seconds is far more than the whole sample needs at 18 ms a chunk.
    loop.advance(10s);

    ASSERT_TRUE(received.ended);
    EXPECT_EQ(received.error, std::nullopt);
    std::string joined;
    for (size_t i = 0; i < received.chunks.size(); ++i) {
        joined += received.chunks[i];
        // Chunk i arrives at 18·i ms, e.g. chunk 0 at 0 ms and chunk 10 at 180 ms.
        EXPECT_EQ(received.times[i], std::chrono::milliseconds(18 * i)) << i;
        if (i + 1 < received.chunks.size()) {
            // Only the last chunk may be shorter than six graphemes.
            EXPECT_EQ(graphemeCount(received.chunks[i]), 6u) << i;
        }
    }
    EXPECT_EQ(joined, text);
    const size_t characters = graphemeCount(text);
    // (n + 5) / 6 rounds up: 61 graphemes give 11 chunks, the last holding one grapheme.
    EXPECT_EQ(received.chunks.size(), (characters + 5) / 6);
    EXPECT_EQ(generator.quotaRemaining(), std::nullopt);

    // The same request again gives the same pieces.
    Received again;
    auto second = generator.stream(r, StudioStreamConsumer { [&](std::string chunk) { again.chunks.push_back(chunk); },
                                          [&](std::optional<StudioError>) { again.ended = true; } });
    loop.advance(10s);
    // A second stream of the same request is cut into identical pieces.
    EXPECT_EQ(again.chunks, received.chunks);
}

TEST(MockStream, ATextOfWholeChunksEndsOnePauseAfterItsLastChunk)
{
    ManualLoop loop;
    MockStudioGenerator generator(loop);
    // Find a request whose sample is a whole number of chunks.
    std::optional<StudioRequest> whole;
    // Each extra 'a' lengthens the topic by one grapheme, and twelve lengths are tried to reach a
    // sample whose length is a multiple of six.
    for (int i = 0; i < 12 && !whole; ++i) {
        StudioRequest r = request("x", "en", 60, { { "topic", std::string(static_cast<size_t>(i), 'a') } });
        if (graphemeCount(MockStudioGenerator::sampleText(r)) % 6 == 0)
            whole = r;
    }
    ASSERT_TRUE(whole);
    const size_t count = graphemeCount(MockStudioGenerator::sampleText(*whole)) / 6;
    Received received;
    const MonotonicTime start = loop.now();
    Duration endedAt {};
    auto stream = generator.stream(*whole, StudioStreamConsumer {
        [&](std::string chunk) { received.chunks.push_back(chunk); },
        [&](std::optional<StudioError>) {
            received.ended = true;
            endedAt = loop.now() - start;
        } });
    loop.advance(10s);
    ASSERT_TRUE(received.ended);
    EXPECT_EQ(received.chunks.size(), count);
    EXPECT_EQ(graphemeCount(received.chunks.back()), 6u);
    // With count 5 the chunks arrive at 0 to 72 ms and the end at 90 ms, one interval later, with
    // no empty chunk sent in between.
    EXPECT_EQ(endedAt, std::chrono::milliseconds(18 * count));
}

TEST(MockStream, StoppingKeepsWhatArrivedAndSaysNothingMore)
{
    ManualLoop loop;
    MockStudioGenerator generator(loop);
    Received received;
    // Declared before the call so that the chunk callback can cancel through it.
    std::unique_ptr<StudioStream> stream;
    stream = generator.stream(request("x", "zh", 60), StudioStreamConsumer {
        [&](std::string chunk) {
            received.chunks.push_back(chunk);
            // Cancelling from inside the chunk callback must stop later deliveries.
            if (received.chunks.size() == 3)
                stream->cancel();
        },
        [&](std::optional<StudioError>) { received.ended = true; } });
    loop.advance(10s);
    EXPECT_EQ(received.chunks.size(), 3u);
    // A cancelled stream never calls its end callback, not even without an error.
    EXPECT_FALSE(received.ended);
    // Cancelling also removes the stream's pending timer from the loop.
    EXPECT_EQ(loop.pendingTimerCount(), 0u);

    // Destroying the handle stops a stream as well.
    Received dropped;
    auto other = generator.stream(request("x", "zh", 60), StudioStreamConsumer {
        [&](std::string chunk) { dropped.chunks.push_back(chunk); }, [&](std::optional<StudioError>) { dropped.ended = true; } });
    // 20 ms covers the deliveries at 0 and 18 ms, so two chunks arrive before the reset.
    loop.advance(20ms);
    other.reset();
    loop.advance(10s);
    EXPECT_EQ(dropped.chunks.size(), 2u);
    EXPECT_FALSE(dropped.ended);
}

} // namespace
