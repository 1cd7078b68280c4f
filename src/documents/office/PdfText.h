#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

// The text layer of a PDF file, page after page, each page's text in the order the file draws
// it, which for what word processors write is the reading order (columns one after the other,
// not side by side; a table row by row), pages separated by a line break, trimmed of white
// space and line breaks at both ends. Nothing when the file is no PDF, is damaged or locked by
// a password, or has no text (a scan).
std::optional<std::string> readPdfText(const std::filesystem::path& file);
// The same for a PDF held in memory.
std::optional<std::string> pdfTextFromBytes(std::string_view bytes);

} // namespace tavilo
