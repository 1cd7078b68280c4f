#pragma once

#include "base/AppPaths.h"
#include "base/MainLoop.h"
#include "base/Published.h"
#include "base/StoreFile.h"
#include "stats/RehearsalSession.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavilo {

// The recorded runs, newest first and at most 500, kept in one JSON file that is rewritten
// whole, atomically, on every change. A damaged file is kept aside and the last good copy
// loaded in its place; a file that cannot be read is left alone; a failed save is retried
// (see StoreFile and health()).
class StatsStore {
public:
    static constexpr int64_t maxSessions = 500;
    // 500 sessions take about 150 KB; anything far larger is not a file this store wrote.
    static constexpr std::uintmax_t kMaxFileBytes = 16ull * 1024 * 1024;

    // Reads AppPaths::statsFile(); unsaved sessions go to AppPaths::stateDir at a failed quit.
    // `loop` dates kept-aside files and times retries.
    StatsStore(const AppPaths& paths, MainLoop& loop);
    StatsStore(std::filesystem::path file, MainLoop& loop, std::filesystem::path recoveryFolder = {});
    StatsStore(const StatsStore&) = delete;
    StatsStore& operator=(const StatsStore&) = delete;

    // Newest first. Views observe it; only the operations below change it.
    const Published<std::vector<RehearsalSession>>& sessions() const { return m_sessions; }
    const std::filesystem::path& fileURL() const { return m_file; }

    // In front; the oldest beyond 500 are dropped; then saved.
    void record(const RehearsalSession& session);
    // Writes the whole list. A failure leaves the file as it was and the list in memory, and
    // is reported through health() and retried.
    bool save();
    // Writes the unsaved list to a recovery file (see StoreFile::writeRecovery()).
    std::optional<std::filesystem::path> writeRecovery(std::optional<FileError>* error = nullptr);
    bool hasUnsavedSessions() const { return m_unsaved; }
    const Published<StoreHealth>& health() const { return m_storeFile.health(); }
    std::optional<RehearsalSession> latest() const;
    double totalDuration() const;
    // Empties the list and writes an empty array.
    void clear();

    // Where the damaged file found at creation was kept.
    std::optional<std::filesystem::path> keptAsidePath() const;

    // The file's form: a compact JSON array with the keys in field order, "scriptID" left out
    // when there is none.
    static std::string encode(const std::vector<RehearsalSession>& sessions);
    // All or nothing: any malformed session fails the whole list. Every key but "scriptID" is
    // required.
    static std::optional<std::vector<RehearsalSession>> decode(std::string_view json);

private:
    void load();

    std::filesystem::path m_file;
    StoreFile m_storeFile;
    bool m_unsaved = false;
    Published<std::vector<RehearsalSession>> m_sessions;
};

} // namespace tavilo
