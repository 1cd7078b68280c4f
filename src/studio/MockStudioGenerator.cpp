/*
 * Produces a sample studio draft and streams it in timed pieces. sampleText() picks a sample by
 * locale and template, fills it from the request's fields and lays it out as headed sections with
 * time labels. chunks() cuts the text into pieces of kChunkCharacters user-perceived characters.
 * stream() hands those pieces to a shared MockStreamState, which delivers one per main-loop timer
 * and then ends. The returned MockStream is the caller's only control: cancelling or destroying it
 * stops delivery.
 */
#include "studio/MockStudioGenerator.h"

#include "base/GraphemeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace tavilo {

namespace {

// One headed section of a sample: its title, its share of the target duration for the time label,
// and its lines in order.
struct Section {
    const char* title;
    double share;
    std::vector<std::string> lines;
};

// "[m:ss]" for the whole seconds of duration × share, never below four seconds.
std::string label(int64_t duration, double share)
{
    // The floor of duration × share is clamped before conversion so a huge duration cannot
    // overflow int64. 60 s × 0.08 = 4.8 gives [0:04], 600 s × 0.55 = 330 gives [5:30], and 30 s ×
    // 0.08 = 2.4 is raised to [0:04].
    const double exact = std::floor(static_cast<double>(duration) * share);
    int64_t seconds = exact >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(exact);
    if (seconds < 4)
        seconds = 4;
    char text[48];
    std::snprintf(text, sizeof text, "[%lld:%02lld]", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string layout(int64_t duration, const std::vector<Section>& sections)
{
    std::string text;
    for (const Section& section : sections) {
        // A blank line separates sections. Each section starts with "## ", its title, three spaces
        // and its label, followed by its lines, one per line.
        if (!text.empty())
            text += "\n\n";
        text += std::string("## ") + section.title + "   " + label(duration, section.share);
        for (const std::string& line : section.lines)
            text += "\n" + line;
    }
    return text;
}

const std::string* fieldValue(const StudioRequest& request, std::initializer_list<const char*> ids)
{
    // Returns the value of the first id present, as a pointer into request.fields that stays valid
    // while the request lives. A key with an empty value still counts as present.
    for (const char* id : ids) {
        const auto it = request.fields.find(id);
        if (it != request.fields.end())
            return &it->second;
    }
    return nullptr;
}

std::string valueOr(const StudioRequest& request, const char* id, const char* fallback)
{
    const std::string* value = fieldValue(request, { id });
    return value ? *value : std::string(fallback);
}

// This English sample is used for every template; only the topic comes from the request.
std::vector<Section> englishSample(const std::string& topic)
{
    return {
        { "Hook", 0.08,
            { "(Mock draft) Still spending hours on " + topic + "? Here's the shortcut.", "> Tip: high energy, look at the lens" } },
        { "Pain", 0.17, { "You've tried the usual way. It eats your whole evening, and the result still feels off." } },
        { "The fix", 0.55,
            { "Here's what actually works, in three moves.", "First, start from a template instead of a blank page.",
                "Second, lock the structure before polishing words.",
                "Third, read it out loud once — your ears catch what your eyes miss.",
                "> Data: placeholder — replace with your own number", ">? Optional: mention a personal anecdote" } },
        { "Call to action", 0.12, { "Follow for the next one — I'll share the exact template I use." } },
    };
}

std::vector<Section> generalSample(const StudioRequest& request, const std::string& topic)
{
    std::vector<std::string> corePoints;
    // A supplied points field becomes a single line in place of the three defaults; the two cue
    // lines are appended either way.
    if (const std::string* points = fieldValue(request, { "corePoints", "keyPoints", "highlights" }))
        corePoints = { *points };
    else
        corePoints = { "第一，先搭结构。", "第二，再填内容。", "第三，读一遍出声改。" };
    corePoints.push_back("> 数据：占位——替换成你的真实数字");
    corePoints.push_back(">? 备用：加一个自己的案例");
    return {
        { "钩子", 0.08, { "（示例稿）还在为「" + topic + "」头疼？接下来 60 秒讲透它。", "> 提示：语速快、直视镜头" } },
        { "痛点", 0.17, { valueOr(request, "painPoint", "老办法费时费力，效果还不稳定。") } },
        { "干货", 0.55, corePoints },
        { "行动号召", 0.12, { "点个关注，下期把我的模板直接发你。" } },
    };
}

std::vector<Section> liveOpeningSample(const StudioRequest& request, const std::string& topic)
{
    const std::string host = valueOr(request, "hostName", "主播");
    // mainPush changes only the second line of its section; without it, a generic line is used.
    const std::string* mainPush = fieldValue(request, { "mainPush" });
    return {
        { "开场打招呼", 0.15,
            { "（示例稿）欢迎刚进直播间的朋友，我是" + host + "。今天咱们聊：" + topic + "。", "> 提示：微笑，扫一遍弹幕" } },
        { "今天播什么", 0.25,
            { "今晚三个看点：干货、福利、还有一个小惊喜。", mainPush ? "重点是：" + *mainPush + "。" : std::string("重点内容马上展开。") } },
        { "留人理由", 0.25, { valueOr(request, "benefits", "整点有抽奖，别走开。"), "> 必讲：报出具体福利时间点" } },
        { "互动指令", 0.15, { "想听的朋友扣个 1，让我看看今天来了多少老朋友。" } },
        { "循环欢迎段", 0.2,
            { "刚进来的朋友，我是" + host + "，今天讲" + topic + "，整点有福利，先点个关注不迷路。", ">? 每 10–15 分钟复播一次" } },
    };
}

std::vector<Section> productIntroSample(const StudioRequest& request)
{
    const std::string product = valueOr(request, "productName", "产品");
    std::vector<std::string> sellingPoints;
    if (const std::string* points = fieldValue(request, { "sellingPoints" }))
        sellingPoints = { *points };
    else
        sellingPoints = { "卖点一", "卖点二" };
    sellingPoints.push_back("> 按 FAB 展开：特性 → 优势 → 对你意味着什么");
    return {
        { "场景痛点", 0.15, { "（示例稿）每天下班腰酸背痛，站也不是坐也不是？" } },
        { "产品登场", 0.12, { product + "——" + valueOr(request, "positioning", "一句话定位待填") + "。" } },
        { "核心卖点", 0.4, sellingPoints },
        { "信任状", 0.12, { valueOr(request, "trustEvidence", "很多老客户都在回购。"), ">? 此处补一个具体数字" } },
        { "价格与行动", 0.21, { valueOr(request, "priceOffer", "今天下单有专属优惠。") + "现在点下方链接就能带回家。" } },
    };
}

std::vector<Section> interviewSample(const StudioRequest& request, const std::string& topic)
{
    std::vector<std::string> experiences;
    if (const std::string* value = fieldValue(request, { "experiences" }))
        experiences = { *value };
    else
        experiences = { "经历一：情境、行动、结果。", "经历二：情境、行动、结果。" };
    experiences.push_back("> STAR：情境-任务-行动-结果");
    experiences.push_back(">? 此处补一个具体数字");
    return {
        { "一句话定位", 0.12, { "（示例稿）面试官好，我是一名面向「" + topic + "」的候选人，擅长把想法落成结果。" } },
        { "关键经历", 0.5, experiences },
        { "能力匹配", 0.2, { "这两段经历正好对应岗位最看重的能力。", "> 追问预演：这个项目里你个人的贡献是什么？" } },
        { "求职动机与收束", 0.18,
            { valueOr(request, "motivation", "我关注贵司很久，这个岗位和我的路径高度契合。") + "期待有机会深入交流。" } },
    };
}

// Produces one stream's pieces on main-loop timers. Kept alive by its handle and by the
// timer it has scheduled; a cancelled state delivers nothing more.
struct MockStreamState : std::enable_shared_from_this<MockStreamState> {
    MainLoop* loop = nullptr;
    std::vector<std::string> pieces;
    // True when the final piece holds fewer than kChunkCharacters characters. The stream then ends
    // at once instead of after a pause.
    bool lastIsShort = false;
    size_t next = 0;
    StudioStreamConsumer consumer;
    TimerHandle timer;
    // Set by end() and by MockStream::cancel(). Once it is set, end() does nothing, and a cancel
    // from inside onChunk stops the chain at the check that follows the call.
    bool cancelled = false;

    void schedule(Duration delay, void (MockStreamState::*step)())
    {
        // The lambda holds a shared_ptr to the state, so the state outlives its MockStream while a
        // timer is pending. Assigning timer replaces the previous handle.
        timer = loop->schedule(delay, [self = shared_from_this(), step] { ((*self).*step)(); });
    }

    // Trace with three pieces: the deliveries at indexes 0 and 1 each schedule the next after
    // kChunkPause. After index 2, a short last piece ends the stream at once, while a full one
    // schedules end() after one more pause. With no pieces, end() runs on the first tick.
    void deliverNext()
    {
        if (next < pieces.size()) {
            const size_t index = next++;
            if (consumer.onChunk)
                consumer.onChunk(pieces[index]);
            if (cancelled)
                return;
            if (next == pieces.size() && lastIsShort) {
                end();
                return;
            }
        } else {
            end();
            return;
        }
        schedule(MockStudioGenerator::kChunkPause,
            next < pieces.size() ? &MockStreamState::deliverNext : &MockStreamState::end);
    }

    void end()
    {
        if (cancelled)
            return;
        cancelled = true;
        // onEnd is moved out and the consumer cleared before the call, so the callback runs once
        // and a reentrant cancel or end finds nothing to call.
        auto onEnd = std::move(consumer.onEnd);
        consumer = {};
        if (onEnd)
            onEnd(std::nullopt);
    }
};

class MockStream final : public StudioStream {
public:
    explicit MockStream(std::shared_ptr<MockStreamState> state)
        : m_state(std::move(state))
    {
    }
    ~MockStream() override { cancel(); }

    // Sets cancelled, drops the callbacks and cancels the pending timer. The destructor calls this
    // too, so dropping the stream stops it.
    void cancel() override
    {
        m_state->cancelled = true;
        m_state->consumer = {};
        m_state->timer.cancel();
    }

private:
    std::shared_ptr<MockStreamState> m_state;
};

} // namespace

MockStudioGenerator::MockStudioGenerator(MainLoop& loop)
    : m_loop(loop)
{
}

std::string MockStudioGenerator::sampleText(const StudioRequest& request)
{
    // The topic is the first of topic, productName or targetRole that is present, else a
    // placeholder. The duration is at least 30 s, so labels never come from a smaller target.
    const std::string* topicValue = fieldValue(request, { "topic", "productName", "targetRole" });
    const std::string topic = topicValue ? *topicValue : std::string("示例主题");
    const int64_t duration = std::max<int64_t>(request.targetDurationSec, 30);
    // An English locale takes the English sample whatever the template. Other locales choose by
    // templateId, with the general sample for any unknown id.
    if (request.locale.starts_with("en"))
        return layout(duration, englishSample(topic));
    if (request.templateId == "live-opening")
        return layout(duration, liveOpeningSample(request, topic));
    if (request.templateId == "product-intro")
        return layout(duration, productIntroSample(request));
    if (request.templateId == "interview")
        return layout(duration, interviewSample(request, topic));
    return layout(duration, generalSample(request, topic));
}

std::vector<std::string> MockStudioGenerator::chunks(const std::string& text)
{
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    // The character break iterator walks grapheme clusters, so a piece never separates a letter
    // from its combining accent.
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::vector<std::string> pieces;
    auto cut = [&](int32_t from, int32_t to) {
        std::string piece;
        unicode.tempSubStringBetween(from, to).toUTF8String(piece);
        pieces.push_back(std::move(piece));
    };
    if (U_FAILURE(status) || !characters) {
        // Without break data, whole code points stand in for characters.
        int32_t start = 0;
        while (start < unicode.length()) {
            // moveIndex32 advances by code points and stops at the end of the text, so the last
            // piece may be shorter.
            const int32_t end = unicode.moveIndex32(start, static_cast<int32_t>(kChunkCharacters));
            cut(start, end);
            start = end;
        }
        return pieces;
    }
    characters->setText(unicode);
    int32_t start = characters->first();
    size_t count = 0;
    for (int32_t boundary = characters->next(); boundary != icu::BreakIterator::DONE; boundary = characters->next()) {
        // A piece is cut at every kChunkCharacters-th boundary. A text of two and a half chunks
        // gives two whole pieces, and the remainder is cut after the loop.
        if (++count == kChunkCharacters) {
            cut(start, boundary);
            start = boundary;
            count = 0;
        }
    }
    if (count > 0)
        cut(start, unicode.length());
    return pieces;
}

std::unique_ptr<StudioStream> MockStudioGenerator::stream(const StudioRequest& request, StudioStreamConsumer consumer)
{
    auto state = std::make_shared<MockStreamState>();
    state->loop = &m_loop;
    const std::string text = sampleText(request);
    state->pieces = chunks(text);
    // Only the last piece can be short of a whole chunk.
    state->lastIsShort = !state->pieces.empty() && graphemeCount(state->pieces.back()) < kChunkCharacters;
    state->consumer = std::move(consumer);
    // The first piece comes from the loop, never from inside this call.
    state->schedule(Duration::zero(), &MockStreamState::deliverNext);
    return std::make_unique<MockStream>(std::move(state));
}

} // namespace tavilo
