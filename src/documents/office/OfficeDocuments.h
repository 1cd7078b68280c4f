#pragma once

// The word-processor documents Tavilo reads and writes without help: DOCX and ODT packages,
// Word 2003 XML and the text layer of PDF files. Each reader gives the document's text, or
// nothing when it cannot read the file (no such document, damaged, locked, blank, or past a
// limit that keeps hostile files from taking the memory or the time). Files are only read:
// nothing in a document names another file that would be opened, and nothing is unpacked onto
// the disk.

#include "documents/office/OfficeWriter.h"
#include "documents/office/PdfText.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

// A DOCX or ODT package. What the package holds decides how it is read; `extension` ("docx",
// "odt", or any other) only decides which kind is tried first, so a file that is misnamed
// still reads.
std::optional<std::string> readOfficeDocument(const std::filesystem::path& file, std::string_view extension);
// The same for a package held in memory.
std::optional<std::string> readOfficeDocumentBytes(std::string_view bytes, std::string_view extension);

// A Word 2003 XML document (WordprocessingML); at most 64 MB.
std::optional<std::string> readWordprocessingML(const std::filesystem::path& file);

} // namespace tavilo
