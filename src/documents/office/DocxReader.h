#pragma once

#include <optional>
#include <string>

namespace tavilo {

class ZipArchive;

// The body text of Word documents, as lines: each body paragraph is a line, a table row is a
// line with its cells separated by tabs (paragraphs within a cell by spaces), tabs stay tabs
// and line breaks break lines. Headers, footers, comments, footnotes, endnotes, text boxes,
// field instructions, hidden text and deleted revisions are left out; inserted revisions are
// kept. Nothing when the document cannot be read, when it is blank, or when it breaks a limit
// (too deep, too much markup, too much text).

// A DOCX package (Office Open XML): its main document part, found through the package's
// relationships.
std::optional<std::string> docxText(ZipArchive& package);
// The main document part of a DOCX package ("word/document.xml").
std::optional<std::string> docxDocumentPartText(std::string documentXml);
// A Word 2003 XML document (WordprocessingML, root w:wordDocument).
std::optional<std::string> wordprocessingMLText(std::string xml);

} // namespace tavilo
