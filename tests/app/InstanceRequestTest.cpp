/*
 * Checks the one-line text protocol for asking a running instance: formatInstanceRequest and
 * parseInstanceRequest for requests, formatInstanceReply and parseInstanceReply for replies, and
 * quotedForMessage, which quotes arbitrary text for error messages. everyKindOfRequest builds one
 * request of each kind, with screenshot paths chosen to stress the escaping, and each request must
 * come back equal after going through its line. A randomized test feeds prefixes of real lines and
 * random byte strings to the parser. Each must give either a request that parses back the same or
 * a nonempty error that prints as one clean line.
 */
#include "app/InstanceRequest.h"

#include <gtest/gtest.h>

#include <random>

using namespace tavilo;
using namespace std::string_literals;

namespace {

// A reply line a person could be shown: no control characters anywhere.
bool isOneCleanLine(const std::string& line)
{
    // Bytes from 0x80 up pass, so UTF-8 and other high bytes are allowed; only C0 controls and DEL
    // fail.
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

std::vector<InstanceRequest> everyKindOfRequest()
{
    // Activate, state, every shortcut command and each listed window, followed by screenshot and
    // document paths.
    std::vector<InstanceRequest> requests { InstanceRequest::activate(), InstanceRequest::state() };
    for (const auto& info : shortcutCommands())
        requests.push_back(InstanceRequest::runCommand(info.command));
    for (auto window : { SecondaryWindow::scriptEditor, SecondaryWindow::scriptStudio, SecondaryWindow::voiceFollowTest,
             SecondaryWindow::stats, SecondaryWindow::settings })
        requests.push_back(InstanceRequest::open(window));
    // File names may hold any byte but NUL: spaces at either end, '%', line breaks, bytes that
    // are not UTF-8, text that already looks escaped.
    for (const std::string& path : { "/tmp/shot.png"s, "/tmp/a b/ trailing "s, "/tmp/100%.png"s, "/tmp/%41%zz"s,
             "/tmp/line\nbreak\r\t.png"s, "/tmp/\xff\xfe\x80.png"s, "/home/我/稿件 👍🏽.png"s, "/tmp/\x7f\x01"s })
        requests.push_back(InstanceRequest::screenshot(path));
    // A document path with non-ASCII text and a percent sign.
    requests.push_back(InstanceRequest::openDocument("/home/我/稿件 %1.docx"));
    return requests;
}

} // namespace

TEST(InstanceRequest, EveryRequestSurvivesItsOneLine)
{
    for (const InstanceRequest& request : everyKindOfRequest()) {
        const std::string line = formatInstanceRequest(request);
        EXPECT_TRUE(isOneCleanLine(line)) << line;
        const auto parsed = parseInstanceRequest(line);
        ASSERT_TRUE(parsed.request) << line << " -> " << parsed.errorReply.text;
        EXPECT_EQ(*parsed.request, request) << line;
    }
    // % becomes %25 and the line break %0A, so the request stays on one line and decodes back
    // exactly.
    EXPECT_EQ(formatInstanceRequest(InstanceRequest::runCommand(ShortcutCommand::speedUp)), "command speedUp");
    EXPECT_EQ(formatInstanceRequest(InstanceRequest::open(SecondaryWindow::stats)), "open stats");
    EXPECT_EQ(formatInstanceRequest(InstanceRequest::screenshot("/tmp/100%\n.png")), "screenshot /tmp/100%25%0A.png");
}

TEST(InstanceRequest, LinesThatAreNotRequestsGetAClearErrorReply)
{
    struct Case {
        std::string line;
        std::string error;
    };
    // Errors quote the offending text with quotedForMessage, so non-UTF-8 bytes show as \xHH. A
    // trailing space counts as an argument, names are case-sensitive, paths must be absolute, and
    // each % must be followed by two hex digits that do not decode to NUL.
    const Case cases[] {
        { "", "empty request" },
        { std::string(kMaxInstanceRequestBytes + 1, 'a'), "request too long" },
        { "frobnicate", "unknown request \"frobnicate\"" },
        { "Activate", "unknown request \"Activate\"" },
        { "\xff\xfe", "unknown request \"\\xFF\\xFE\"" },
        { "state\r", "malformed request: control character \"\\x0D\"" },
        { "activate\0"s, "malformed request: control character \"\\x00\"" },
        { "activate now", "\"activate\" takes no argument" },
        { "state ", "\"state\" takes no argument" },
        { "command", "\"command\" needs a command name" },
        { "command ", "\"command\" needs a command name" },
        { "command StartPause", "unknown command \"StartPause\"" },
        { "command startPause now", "unknown command \"startPause now\"" },
        { "command start\xc3", "unknown command \"start\\xC3\"" },
        { "open", "\"open\" needs a window name" },
        { "document talk.docx", "the document path is not absolute: \"talk.docx\"" },
        { "open Stats", "unknown window \"Stats\"" },
        { "screenshot", "\"screenshot\" needs a file path" },
        { "screenshot shot.png", "the screenshot path is not absolute: \"shot.png\"" },
        { "screenshot /tmp/a%2", "the screenshot path has a malformed %-escape" },
        { "screenshot /tmp/a%g1", "the screenshot path has a malformed %-escape" },
        { "screenshot /tmp/a%00b", "the screenshot path contains a NUL byte" },
    };
    for (const Case& c : cases) {
        const auto parsed = parseInstanceRequest(c.line);
        EXPECT_FALSE(parsed.request) << c.error;
        EXPECT_EQ(parsed.errorReply.status, InstanceReply::Status::error);
        EXPECT_EQ(parsed.errorReply.text, c.error);
    }
    // The longest line accepted is the limit itself.
    const std::string longest = "screenshot /" + std::string(kMaxInstanceRequestBytes - 12, 'a');
    EXPECT_TRUE(parseInstanceRequest(longest).request);
}

TEST(InstanceRequest, AnyBytesGiveARequestOrAnErrorReply)
{
    // Every cut of every real request, and random lines built from the bytes that matter to
    // the parser: whatever comes in, the answer is a request that reads back the same, or an
    // error that fits on one line.
    std::vector<std::string> lines;
    for (const InstanceRequest& request : everyKindOfRequest()) {
        const std::string line = formatInstanceRequest(request);
        for (size_t cut = 0; cut <= line.size(); ++cut)
            lines.push_back(line.substr(0, cut));
    }
    // NUL is appended outside the literal; the alphabet mixes request words, space, %, hex digits,
    // controls and stray high bytes.
    const std::string alphabet = "activatestatecommandscreenshotspeedUp /%0Aaz\x01\n\r\x7f\x80\xc3\xa9\xe4\xbd\xff"s + '\0';
    // A fixed seed makes the 5000 lines, each 0 to 39 bytes long, the same on every run.
    std::mt19937 random(20240611);
    for (int i = 0; i < 5000; ++i) {
        std::string line;
        const size_t length = random() % 40;
        for (size_t j = 0; j < length; ++j)
            line += alphabet[random() % alphabet.size()];
        lines.push_back(line);
    }
    for (const std::string& line : lines) {
        const auto parsed = parseInstanceRequest(line);
        if (parsed.request) {
            // A parsed request need not match its input line; it only has to survive a second
            // format and parse unchanged.
            const auto again = parseInstanceRequest(formatInstanceRequest(*parsed.request));
            ASSERT_TRUE(again.request) << line;
            EXPECT_EQ(*again.request, *parsed.request);
        } else {
            EXPECT_FALSE(parsed.errorReply.text.empty()) << line;
            EXPECT_TRUE(isOneCleanLine(formatInstanceReply(parsed.errorReply))) << line;
        }
    }
}

TEST(InstanceReply, RepliesAreOneLineAndReadBack)
{
    struct Case {
        InstanceReply reply;
        std::string line;
    };
    const Case cases[] {
        { InstanceReply::ok(), "ok" },
        { InstanceReply::ok(R"({"isRunning":true})"), R"(ok {"isRunning":true})" },
        { InstanceReply::error("unknown command \"x\""), "error unknown command \"x\"" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatInstanceReply(c.reply), c.line);
        EXPECT_EQ(parseInstanceReply(c.line), c.reply) << c.line;
    }
    // A message with line breaks still makes one line.
    EXPECT_EQ(formatInstanceReply(InstanceReply::error("two\nlines\r")), "error two lines ");
    // A bare "error" parses as an error with an empty message; the lines that follow fail on a
    // wrong word, case or separator.
    EXPECT_EQ(parseInstanceReply("error"), InstanceReply::error(""));
    for (const std::string line : { "", "okay", "OK", "ok\tthen", "errors happen", "fine" })
        EXPECT_FALSE(parseInstanceReply(line)) << line;
    // A reply longer than kMaxInstanceReplyBytes does not parse.
    EXPECT_FALSE(parseInstanceReply("ok " + std::string(kMaxInstanceReplyBytes, 'x')));
}

TEST(QuotedForMessage, KeepsReadableTextAndEscapesTheRest)
{
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string quoted;
    };
    // Printable UTF-8 passes unchanged, quotes and backslashes are escaped, and controls and bytes
    // that are not valid UTF-8 become \xHH with uppercase hex.
    const Case cases[] {
        { "startPause", 64, "\"startPause\"" },
        { "稿件 é👍🏽", 64, "\"稿件 é👍🏽\"" },
        { "a\nb\x1b[2J", 64, "\"a\\x0Ab\\x1B[2J\"" },
        { "say \"hi\" \\o/", 64, "\"say \\\"hi\\\" \\\\o/\"" },
        // Not UTF-8: a stray continuation byte, an overlong '/', a surrogate, a cut sequence.
        { "\x80\xc0\xaf\xed\xa0\x80\xe4\xbd", 64, "\"\\x80\\xC0\\xAF\\xED\\xA0\\x80\\xE4\\xBD\"" },
        // A C1 control, which terminals obey as they do ESC.
        { "\xc2\x9b" "2J", 64, "\"\\xC2\\x9B2J\"" },
        { std::string(10, 'a'), 4, "\"aaaa\"…" },
        // The cut never splits a character.
        { "ab你好", 3, "\"ab你\"…" },
    };
    // With maxBytes 4, ten a's keep four and an ellipsis follows the closing quote. With 3, "ab"
    // is 2 bytes and 你 is 3 more; the character that crosses the limit is kept whole, giving 5
    // bytes.
    for (const Case& c : cases)
        EXPECT_EQ(quotedForMessage(c.text, c.maxBytes), c.quoted) << c.quoted;
}
