#pragma once

#include "Date.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavilo {

struct FileError {
    std::string message; // what failed, with the path and the system's reason
    int code = 0;        // errno

    bool operator==(const FileError&) const = default;
};

// Replaces `path` with `contents` so that a crash at any moment leaves either the old file or
// the new one: a temporary file in the same folder is written and fsync'd, renamed over the
// old file, and the folder is fsync'd. The folder is created when missing. On failure the old
// file is untouched and the temporary file removed.
std::optional<FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
    std::filesystem::perms mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

enum class ReadStatus { ok, missing, failed, tooLarge };

struct ReadResult {
    ReadStatus status = ReadStatus::missing;
    std::string contents;
    std::optional<FileError> error;
};

// The whole file. With `maxBytes`, a longer file (also one that grows past it while it is
// read) is not read at all: tooLarge, with nothing in `contents`.
ReadResult readWholeFile(const std::filesystem::path& path, std::optional<std::uintmax_t> maxBytes = std::nullopt);

// The steps of readWholeFile and writeFileAtomically, for the fault seam below.
enum class FileStep { open, create, write, sync, rename };

// For tests: called before each step of every read and durable write with the file read or
// replaced; a non-zero errno makes that step fail as the system would have (ENOSPC, EACCES,
// EIO...). Set before other threads use files and reset with an empty function.
using FileFaultHook = std::function<int(FileStep step, const std::filesystem::path& target)>;
void setFileFaultHookForTesting(FileFaultHook hook);

// Removes the temporary files that writeFileAtomically left beside `path` when it was killed
// mid-write (".<name>.tmp-XXXXXX"); the file itself is never touched. Only safe while no other
// writer of `path` runs: the application calls it holding the one-instance lock. Returns what
// was removed.
std::vector<std::filesystem::path> removeLeftoverTemporaryFiles(const std::filesystem::path& path);

// Renames a file that could not be read to "<name>.unreadable-<UTC stamp>" beside it, so the
// next save cannot overwrite what the user had. Returns the new path, or nothing on failure.
std::optional<std::filesystem::path> moveAsideUnreadable(const std::filesystem::path& path, const std::string& utcStamp);

// The files moveAsideUnreadable kept beside `path`, newest first.
std::vector<std::filesystem::path> keptAsideFiles(const std::filesystem::path& path);
// Removes all but the `keep` newest of them; returns those that are left, newest first.
std::vector<std::filesystem::path> pruneKeptAside(const std::filesystem::path& path, size_t keep);

// "<name>.bak" beside the file: the last copy of a store that was read without fault.
std::filesystem::path lastGoodCopyPath(const std::filesystem::path& path);

// When the file was last changed, or nothing when it cannot be looked at.
std::optional<Date> modificationDate(const std::filesystem::path& path);

} // namespace tavilo
