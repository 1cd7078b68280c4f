/*
 * Encodes and decodes the one-line text protocol between two instances. A request is a verb with
 * an optional argument, and parsing turns every rejection into an error reply. A reply is "ok" or
 * "error" followed by optional text. Paths travel percent-encoded so '%' and control bytes never
 * break the line. quotedForMessage escapes control bytes and invalid UTF-8 and caps the length of
 * untrusted input, and the parser uses it whenever it echoes input back.
 */
#include "InstanceRequest.h"

#include "base/Hex.h"

namespace tavilo {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// C0 controls and DEL only; bytes 0x80 and up count as text here.
bool isControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7f;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF included).
size_t utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](size_t i, unsigned char low = 0x80, unsigned char high = 0xbf) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    // 0xc0 and 0xc1 are left out because they could only lead overlong two-byte forms.
    if (lead >= 0xc2 && lead <= 0xdf)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        // After 0xe0 the second byte must be at least 0xa0 to rule out overlong forms. After 0xed
        // it must be at most 0x9f to rule out the surrogates U+D800 to U+DFFF.
        const unsigned char low = lead == 0xe0 ? 0xa0 : 0x80;
        const unsigned char high = lead == 0xed ? 0x9f : 0xbf;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        // 0xf0 needs a second byte of at least 0x90, which rules out overlong forms. 0xf4 needs
        // one of at most 0x8f, which rules out values past U+10FFFF. Leads from 0xf5 up fall
        // through to 0.
        const unsigned char low = lead == 0xf0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xf4 ? 0x8f : 0xbf;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// Writes the byte as two upper-case hex digits after the introducer: ESC becomes %1B with '%', and
// \x1B with a backslash.
void appendHexEscape(std::string& out, unsigned char byte, char introducer)
{
    out += introducer;
    if (introducer == '\\')
        out += 'x';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xf];
}

std::string percentEncoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // '%' itself is escaped so decoding is unambiguous: "a%b" is sent as "a%25b".
        if (byte == '%' || isControl(byte))
            appendHexEscape(out, byte, '%');
        else
            out += c;
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // '%' needs two characters after it. For "ab%4", i is 2 and i + 2 equals the size 4, so
        // the whole text is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Any byte can come out, NUL included; the request parser checks for NUL afterwards.
        out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return out;
}

ParsedInstanceRequest refused(std::string message)
{
    return { std::nullopt, InstanceReply::error(std::move(message)) };
}

ParsedInstanceRequest accepted(InstanceRequest request)
{
    return { std::move(request), {} };
}

} // namespace

std::string quotedForMessage(std::string_view text, size_t maxBytes)
{
    std::string out = "\"";
    size_t i = 0;
    // maxBytes limits the input bytes consumed, not the output. A multi-byte sequence that starts
    // before the limit is kept whole.
    while (i < text.size() && i < maxBytes) {
        const std::string_view rest = text.substr(i);
        const size_t length = utf8SequenceLength(rest);
        const auto lead = static_cast<unsigned char>(rest[0]);
        // C1 controls (U+0080 to U+009F) steer terminals just as the ASCII ones do.
        const bool c1Control = length == 2 && lead == 0xc2 && static_cast<unsigned char>(rest[1]) < 0xa0;
        // Invalid bytes are escaped one at a time and scanning resumes at the next byte. A C1
        // control such as U+0085 therefore comes out as \xC2, then its continuation byte, which
        // alone is invalid, as \x85.
        if (length == 0 || (length == 1 && isControl(lead)) || c1Control) {
            appendHexEscape(out, lead, '\\');
            ++i;
        } else if (length == 1 && (lead == '"' || lead == '\\')) {
            out += '\\';
            out += rest[0];
            ++i;
        } else {
            out.append(rest.substr(0, length));
            i += length;
        }
    }
    out += '"';
    // The ellipsis marks only input left unread, not output that grew longer through escaping.
    if (i < text.size())
        out += "…";
    return out;
}

std::string formatInstanceRequest(const InstanceRequest& request)
{
    switch (request.kind) {
    case InstanceRequest::Kind::activate:
        return "activate";
    case InstanceRequest::Kind::command:
        return "command " + std::string(commandName(request.command));
    case InstanceRequest::Kind::openWindow:
        return "open " + std::string(windowName(request.window));
    case InstanceRequest::Kind::screenshot:
        return "screenshot " + percentEncoded(request.screenshotPath);
    case InstanceRequest::Kind::openDocument:
        // The document path uses the screenshotPath field and the same percent encoding.
        return "document " + percentEncoded(request.screenshotPath);
    case InstanceRequest::Kind::state:
        return "state";
    }
    return {};
}

ParsedInstanceRequest parseInstanceRequest(std::string_view line)
{
    // The length is checked first, so an oversized line is refused before its bytes are scanned.
    if (line.size() > kMaxInstanceRequestBytes)
        return refused("request too long");
    if (line.empty())
        return refused("empty request");
    // Control bytes are refused anywhere in the raw line; inside a path they may arrive only
    // percent-encoded.
    for (const char c : line) {
        if (isControl(static_cast<unsigned char>(c)))
            return refused("malformed request: control character " + quotedForMessage(std::string_view(&c, 1)));
    }

    // Only the first space separates verb and argument: "command a b" gives the argument "a b". A
    // trailing space gives an empty argument, which "activate" and "state" refuse as an argument
    // and the other verbs refuse as missing.
    const size_t space = line.find(' ');
    const std::string_view verb = line.substr(0, space);
    const std::optional<std::string_view> argument
        = space == std::string_view::npos ? std::nullopt : std::optional(line.substr(space + 1));

    if (verb == "activate" || verb == "state") {
        if (argument)
            return refused(quotedForMessage(verb) + " takes no argument");
        return accepted(verb == "state" ? InstanceRequest::state() : InstanceRequest::activate());
    }
    if (verb == "command") {
        if (!argument || argument->empty())
            return refused("\"command\" needs a command name");
        if (auto command = shortcutCommandNamed(*argument))
            return accepted(InstanceRequest::runCommand(*command));
        return refused("unknown command " + quotedForMessage(*argument));
    }
    if (verb == "open") {
        if (!argument || argument->empty())
            return refused("\"open\" needs a window name");
        if (auto window = windowNamed(*argument))
            return accepted(InstanceRequest::open(*window));
        return refused("unknown window " + quotedForMessage(*argument));
    }
    if (verb == "screenshot" || verb == "document") {
        const std::string what = verb == "screenshot" ? "screenshot" : "document";
        if (!argument || argument->empty())
            return refused("\"" + what + "\" needs a file path");
        auto path = percentDecoded(*argument);
        if (!path)
            return refused("the " + what + " path has a malformed %-escape");
        if (path->find('\0') != std::string::npos)
            return refused("the " + what + " path contains a NUL byte");
        // A non-empty argument decodes to at least one byte, since each %XX yields one, so front()
        // always has a byte to read.
        if (path->front() != '/')
            return refused("the " + what + " path is not absolute: " + quotedForMessage(*path));
        if (verb == "document")
            return accepted(InstanceRequest::openDocument(std::move(*path)));
        return accepted(InstanceRequest::screenshot(std::move(*path)));
    }
    return refused("unknown request " + quotedForMessage(verb));
}

std::string formatInstanceReply(const InstanceReply& reply)
{
    std::string line = reply.status == InstanceReply::Status::ok ? "ok" : "error";
    // An empty text gives the bare word, which parseInstanceReply reads back with an empty text.
    if (!reply.text.empty()) {
        line += ' ';
        for (const char c : reply.text)
            line += isControl(static_cast<unsigned char>(c)) ? ' ' : c;
    }
    return line;
}

std::optional<InstanceReply> parseInstanceReply(std::string_view line)
{
    if (line.size() > kMaxInstanceReplyBytes)
        return std::nullopt;
    const auto startingWith = [line](std::string_view word, InstanceReply::Status status) -> std::optional<InstanceReply> {
        if (line == word)
            return InstanceReply { status, {} };
        // The word must be followed by a space, so "okay" or "errors" is no reply at all.
        if (line.size() > word.size() && line.starts_with(word) && line[word.size()] == ' ')
            return InstanceReply { status, std::string(line.substr(word.size() + 1)) };
        return std::nullopt;
    };
    if (auto reply = startingWith("ok", InstanceReply::Status::ok))
        return reply;
    return startingWith("error", InstanceReply::Status::error);
}

} // namespace tavilo
