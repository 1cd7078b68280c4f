#pragma once

#include "Date.h"
#include "DurableFile.h"
#include "MainLoop.h"
#include "Published.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavilo {

// How a store is: as read at launch, or failing to save now.
enum class StoreCondition { ok, restored, unreadable, saveFailing, tooLarge };

std::string_view storeConditionName(StoreCondition condition);

struct StoreHealth {
    std::filesystem::path path;
    StoreCondition condition = StoreCondition::ok;
    // The last read or write error, while it matters.
    std::optional<FileError> lastError;
    // Damaged files kept beside the store, newest first.
    std::vector<std::filesystem::path> keptAside;
    // The copy that was loaded in place of a damaged file or with unsaved changes (the last
    // good copy or a recovery file), and when it was written.
    std::optional<std::filesystem::path> restoredFrom;
    std::optional<Date> restoredCopyDate;
    // Unsaved changes from an earlier run that were not loaded, as the store changed since.
    std::optional<std::filesystem::path> recoveryNotLoaded;

    bool operator==(const StoreHealth&) const = default;
};

// One store's file on disk and everything that can go wrong with it: reading it at launch
// (a size limit, a damaged file kept aside and replaced by the last good copy, a file that
// cannot be read left alone), saving it durably, retrying a failed save with a growing delay,
// and writing what could not be saved to a recovery file when the process ends.
class StoreFile {
public:
    // Damaged files kept per store; older ones are removed.
    static constexpr size_t kKeptAsideLimit = 5;
    static constexpr Duration kFirstRetry = std::chrono::seconds(1);
    static constexpr Duration kLongestRetry = std::chrono::seconds(60);

    struct Options {
        std::filesystem::path file;
        // Where unsaved changes go when the process ends with a save still failing, and where
        // they are looked for at launch. Empty: no recovery files.
        std::filesystem::path recoveryFolder;
        std::uintmax_t maxBytes = 0;
        // Whether contents read from disk can be used.
        std::function<bool(std::string_view)> decodes;
    };

    struct Loaded {
        // What to use: the file's contents, the last good copy's or a recovery file's.
        std::optional<std::string> contents;
        // The contents did not come from the file itself, which must be written soon.
        bool needsSave = false;
    };

    // `loop` times the retries and dates the kept-aside files; without one nothing is retried.
    StoreFile(Options options, MainLoop* loop);
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    // Reads the store at launch (once).
    Loaded load();
    // Whether anything was at the store's path at launch.
    bool foundFile() const { return m_foundFile; }
    // False while the file could not be read or is over the limit: it is left as it is.
    bool maySave() const { return m_maySave; }

    // Replaces the file with `contents`. A failure marks the store saveFailing and schedules
    // the retry function after a delay that doubles from kFirstRetry to kLongestRetry; a later
    // success clears it. Refused, with an error, while maySave() is false.
    std::optional<FileError> save(std::string_view contents);
    // What a retry calls: the owner saves its current contents again.
    void setRetry(std::function<void()> retry) { m_retry = std::move(retry); }
    bool saveFailing() const { return m_saveFailing; }

    // Keeps `contents`, just read without fault, as the last good copy.
    void refreshLastGoodCopy(std::string_view contents);
    // The last good copy, when it is there and decodes.
    std::optional<std::string> lastGoodContents() const;

    // Writes `contents` to a new recovery file with what it would replace, so the next launch
    // can tell whether the store changed since. Returns its path, or the error.
    std::optional<std::filesystem::path> writeRecovery(std::string_view contents, std::optional<FileError>* error = nullptr);

    const Published<StoreHealth>& health() const { return m_health; }
    const std::filesystem::path& file() const { return m_options.file; }

    // A recovery file's fields; public for tests and the fuzz target.
    struct Recovery {
        std::filesystem::path store;
        std::string base; // the store file as it was: "missing" or "<size>:<mtime ns>:<inode>"
        Date written;
        std::string contents;
    };
    static std::string encodeRecovery(const Recovery& recovery);
    static std::optional<Recovery> decodeRecovery(std::string_view text);
    // The file as the recovery's base describes it.
    static std::string fingerprint(const std::filesystem::path& file);

private:
    void loadRecovery(Loaded& loaded);
    void publish(const std::function<void(StoreHealth&)>& change);
    Date now() const;

    Options m_options;
    MainLoop* m_loop = nullptr;
    bool m_loaded = false;
    bool m_foundFile = false;
    bool m_maySave = true;
    bool m_saveFailing = false;
    StoreCondition m_launchCondition = StoreCondition::ok;
    Duration m_nextRetry = kFirstRetry;
    TimerHandle m_retryTimer;
    std::function<void()> m_retry;
    // The file as last read or written by us, for recovery files.
    std::string m_base = "missing";
    // A recovery file that was loaded: removed once its contents are saved.
    std::optional<std::filesystem::path> m_loadedRecovery;
    Published<StoreHealth> m_health;
};

} // namespace tavilo
