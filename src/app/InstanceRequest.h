#pragma once

#include "app/SecondaryWindow.h"
#include "desktop/ShortcutCommand.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

// What a second `tavilo` asks of the running one, and the answer, each sent as one line over the
// instance socket (the line ends with '\n', which is not part of what these functions see):
//
//   activate             show the panel
//   command NAME         run a hotkey command by its case name ("startPause")
//   open NAME            open a window by its name ("stats")
//   document PATH        put the text of the document at PATH in the prompter, as a paste
//                        would; PATH is written as the screenshot's
//   screenshot PATH      save a PNG of the shown panel; PATH is absolute, with '%', control bytes
//                        and DEL written as %XX so any file name fits on one line
//   state                report the state as one JSON object
//
//   ok [BODY]            done; the state request's JSON is the body
//   error MESSAGE        not done, with a message for the person who asked
//
// The running instance reads these lines from whoever can reach its socket, so parsing takes any
// bytes (truncated, oversized, not UTF-8) and answers what it cannot use with an error reply.
struct InstanceRequest {
    enum class Kind { activate, command, openWindow, openDocument, screenshot, state };

    Kind kind = Kind::activate;
    ShortcutCommand command = ShortcutCommand::startPause; // with Kind::command
    std::string screenshotPath; // with Kind::screenshot and Kind::openDocument: absolute, any bytes but NUL
    SecondaryWindow window = SecondaryWindow::stats; // with Kind::openWindow

    static InstanceRequest activate() { return {}; }
    static InstanceRequest runCommand(ShortcutCommand command) { return { Kind::command, command, {} }; }
    static InstanceRequest open(SecondaryWindow window) { return { Kind::openWindow, {}, {}, window }; }
    static InstanceRequest screenshot(std::string absolutePath) { return { Kind::screenshot, {}, std::move(absolutePath) }; }
    static InstanceRequest openDocument(std::string absolutePath)
    {
        return { Kind::openDocument, {}, std::move(absolutePath) };
    }
    static InstanceRequest state() { return { Kind::state, {}, {} }; }

    bool operator==(const InstanceRequest&) const = default;
};

struct InstanceReply {
    enum class Status { ok, error };

    Status status = Status::ok;
    std::string text; // the body of an ok reply, the message of an error

    static InstanceReply ok(std::string body = {}) { return { Status::ok, std::move(body) }; }
    static InstanceReply error(std::string message) { return { Status::error, std::move(message) }; }

    bool operator==(const InstanceReply&) const = default;
};

// A request line longer than this is refused unread: the longest path (4096 bytes) written
// entirely as %XX still fits.
inline constexpr size_t kMaxInstanceRequestBytes = 16 * 1024;
// Replies are small (the state object is well under a kilobyte); a longer line is not ours.
inline constexpr size_t kMaxInstanceReplyBytes = 64 * 1024;

std::string formatInstanceRequest(const InstanceRequest& request);

// Either the request, or the error reply that answers the line.
struct ParsedInstanceRequest {
    std::optional<InstanceRequest> request;
    InstanceReply errorReply;
};
ParsedInstanceRequest parseInstanceRequest(std::string_view line);

// Line breaks and other control characters in the text become spaces, so a reply is always one line.
std::string formatInstanceReply(const InstanceReply& reply);
// Nothing when the line is not a reply at all.
std::optional<InstanceReply> parseInstanceReply(std::string_view line);

// `text` fit for a one-line message: in double quotes, valid UTF-8 kept, control characters and
// bytes that are not UTF-8 written as \xNN, cut after `maxBytes` of input with "…".
std::string quotedForMessage(std::string_view text, size_t maxBytes = 64);

} // namespace tavilo
