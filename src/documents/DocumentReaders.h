#pragma once

#include "documents/ScriptFileIO.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

// The readers and the writer of formats that other units provide, handed to importText and
// exportText so that their order can be tested with fakes. A reader gives the document's text
// or nothing; it never fails the import by itself. A reader left empty gives nothing.
struct DocumentReaders {
    // The text layer of a PDF.
    std::function<std::optional<std::string>(const std::filesystem::path&)> pdf;
    // A DOCX or ODT package read natively; `extension` ("docx" or "odt") says which.
    std::function<std::optional<std::string>(const std::filesystem::path&, std::string_view extension)> office;
    // WordprocessingML, Word 2003's single-file XML.
    std::function<std::optional<std::string>(const std::filesystem::path&)> wordprocessingML;
    // The document conversion tool (LibreOffice), for what it can read.
    std::function<std::optional<std::string>(const std::filesystem::path&)> conversionTool;
    // Writes `text` as a DOCX or ODT package (`extension` says which) at `destination`,
    // atomically. Nothing on success; else the error to report: a system failure, or
    // documentConversionFailed.
    std::function<std::optional<ScriptFileIOError>(
        const std::string& text, const std::filesystem::path& destination, std::string_view extension)>
        writeOffice;
};

// The readers this build has: what importText(file) and exportText(text, destination) use.
DocumentReaders defaultDocumentReaders();

// importText and exportText with the given readers and writer.
ImportResult importText(const std::filesystem::path& file, const DocumentReaders& readers);
std::optional<ScriptFileIOError> exportText(
    const std::string& text, const std::filesystem::path& destination, const DocumentReaders& readers);

} // namespace tavilo
