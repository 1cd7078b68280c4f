#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tavilo {

// Why a document could not be imported or exported. The four kinds of our own carry the file
// name's extension (lower case, no dot); a failure of the system (a file that cannot be read,
// a full disk, a missing folder) carries the failing call's message and the path. A document
// whose text is longer than a script may be (kMaxScriptBytes) is textTooLong.
struct ScriptFileIOError {
    enum class Kind { unsupportedImportFormat, unsupportedExportFormat, documentConversionFailed, unableToDecode, system, textTooLong };

    Kind kind = Kind::unableToDecode;
    std::string extension; // the first three kinds
    std::string systemMessage; // Kind::system: "<strerror text>: <path>"

    // What the person is told, always in English:
    //   "Import format .EXT is not supported." / "Export format .EXT is not supported." /
    //   "Couldn't convert the .EXT document." / "Couldn't read text from this file." / the
    //   system's message / the string table's English scriptTooLong.
    std::string description() const;
    bool operator==(const ScriptFileIOError&) const = default;
};

// The text of a document, or why there is none.
struct ImportResult {
    std::optional<std::string> text;
    std::optional<ScriptFileIOError> error;
};

// The two calls below use the readers this build has (defaultDocumentReaders); overloads that
// take the readers, for tests and for the office formats' own units, are in DocumentReaders.h.

// Reads the plain script text out of a document: plain text in its encodings, Markdown and
// other text formats, RTF, DOCX, ODT, PDF, and what the conversion tool can read. Text longer
// than a script may be is refused (textTooLong). Blocking: call it off the main thread (see
// DocumentJobs).
ImportResult importText(const std::filesystem::path& file);

// Writes `text` as a document of the kind the destination's extension names (TXT, MD, RTF,
// DOCX, ODT), atomically. Nothing on success. Blocking, like importText.
std::optional<ScriptFileIOError> exportText(const std::string& text, const std::filesystem::path& destination);

} // namespace tavilo
