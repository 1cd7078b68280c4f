#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace tavilo {

// LibreOffice run headless to turn a document it can read (.doc, .pages, .docx, .odt…) into
// text. It is optional: where it is not installed the readers of our own do the work.
struct ConversionTool {
    std::filesystem::path executable;
    // Longer than any real document takes; a conversion that hangs is killed then.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

// The tool named by TAVILO_SOFFICE (a path, or a name looked up on PATH) when that is set,
// else "soffice" on PATH. Nothing when there is none.
std::optional<std::filesystem::path> findConversionTool();

// The text of `file` as the tool converts it ("--convert-to txt"), decoded as UTF-8, else
// UTF-16; nothing when the tool cannot start, fails, runs past its timeout (it is killed with
// what it started), or gives blank text. It runs with a profile folder of its own under the
// system's temporary folder, so a LibreOffice the person has open is neither used nor
// disturbed; that folder and the output are removed before this returns. Blocking.
std::optional<std::string> convertToText(const ConversionTool& tool, const std::filesystem::path& file);

// convertToText with the tool findConversionTool finds; nothing when there is none.
std::optional<std::string> convertWithConversionTool(const std::filesystem::path& file);

} // namespace tavilo
