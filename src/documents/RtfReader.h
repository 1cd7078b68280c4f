#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

// Groups may nest this deep; a document that nests deeper is refused, so hostile input cannot
// make the reader's stack grow with the file.
inline constexpr int kMaxRtfGroupDepth = 256;

// The plain text of an RTF document: its body text with paragraphs and line breaks as lines,
// tabs kept and table cells separated by tabs. Font, colour and style tables, document
// information, pictures, headers, footers, footnotes, comments, field instructions (not their
// results) and destinations marked \* are left out. 8-bit text is read in the code page of its
// font or of the document (\ansicpg), \uN with its \ucN fallback. Nothing when the bytes do not
// start as RTF or nest groups deeper than kMaxRtfGroupDepth.
std::optional<std::string> readRtf(std::string_view bytes);

} // namespace tavilo
