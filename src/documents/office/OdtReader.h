#pragma once

#include <optional>
#include <string>

namespace tavilo {

class ZipArchive;

// The body text of OpenDocument text documents, as lines: each paragraph and heading (also in
// lists and sections) is a line, a table row is a line with its cells separated by tabs
// (paragraphs within a cell by spaces), text:tab is a tab, text:line-break breaks the line and
// text:s stands for its count of spaces; other white space collapses as OpenDocument says.
// Tracked deletions, annotations, notes, drawings and frames, index templates and heading
// and list numbers are left out. Nothing when the document cannot be read, is blank, or
// breaks a limit (too deep, too much markup, too much text).

// An ODT package: its content.xml.
std::optional<std::string> odtText(ZipArchive& package);
// The content.xml part of an ODT package.
std::optional<std::string> odtContentText(std::string contentXml);

} // namespace tavilo
