#pragma once

#include "documents/ScriptFileIO.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

} // namespace tavilo
