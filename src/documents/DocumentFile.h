#pragma once

#include "documents/ScriptFileIO.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavilo {

// Documents come from anywhere; a larger one is refused before any of it is read.
inline constexpr std::uintmax_t kMaxDocumentBytes = 200ull * 1024 * 1024;

// The error for a file over kMaxDocumentBytes.
ScriptFileIOError documentTooLarge(const std::filesystem::path& file);

// A failure of the system: the failing call's message (strerror of errno) and the path.
ScriptFileIOError systemFailure(int errorNumber, const std::filesystem::path& path);

// Whether the file can be opened for reading and is small enough, without reading it: the
// error readDocumentBytes would give, or nothing.
std::optional<ScriptFileIOError> checkDocumentFile(const std::filesystem::path& file);

// The whole file, or why not: a file over kMaxDocumentBytes (also one that grows past it while
// it is read) is refused with documentTooLarge; a folder, a missing or unreadable file with the
// system's message.
std::variant<std::string, ScriptFileIOError> readDocumentBytes(const std::filesystem::path& file);

// Whether the file begins as a document of the word-processor format its extension (in any
// case) names does: a ZIP package (docx, odt, pages), an OLE2 compound file, RTF or XML (doc).
// Reads the first bytes only; false when it cannot.
bool startsLikeWordProcessorDocument(const std::filesystem::path& file);

// Writes an exported document atomically: a new file readable by everyone, as editors make
// documents, a replaced one keeping its mode. Nothing on success, else the system's message.
std::optional<ScriptFileIOError> writeExportedFile(const std::filesystem::path& destination, std::string_view contents);

} // namespace tavilo
