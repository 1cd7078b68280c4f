#pragma once

#include "Base64.h"
#include "DurableFile.h"
#include "MainLoop.h"
#include "StoreFile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavilo {

using PreferenceValue = std::variant<bool, int64_t, double, std::string, Bytes>;

// The per-user key-value store. Reads see writes at once. When backed by a file, the whole
// store is written as one JSON object a moment after the last write (or on flush()), with
// Booleans, integers, doubles and texts as plain JSON values and byte blocks as
// {"data": "<base64>"}, one key per line. What happens to a damaged, unreadable or oversized
// file, and to a failed save, is StoreFile's: see health().
class PreferencesStore {
public:
    // Larger files are not read (nor overwritten): a book-length script and a library of
    // such scripts fit well within it.
    static constexpr std::uintmax_t kMaxFileBytes = 64ull * 1024 * 1024;
    // Deeper values than the store ever writes (an object holding {"data": ...}) refuse the file.
    static constexpr size_t kMaxDepth = 16;

    // A store that lives in memory only.
    PreferencesStore();
    // A store backed by `file`. With a loop, writes are flushed `writeBehind` after the first
    // unflushed one, so a change never waits longer than that, and failed flushes are retried;
    // without, every write is flushed at once. `recoveryFolder` is where unsaved changes are
    // kept when the process ends with a save failing (see writeRecovery()).
    PreferencesStore(std::filesystem::path file, MainLoop* loop, Duration writeBehind = std::chrono::milliseconds(100),
        std::filesystem::path recoveryFolder = {});
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // False when missing or not a Boolean.
    bool readBool(const std::string& key) const;
    // Any stored value, or nothing; callers test the type.
    std::optional<PreferenceValue> readObject(const std::string& key) const;
    std::optional<std::string> readText(const std::string& key) const;
    std::optional<Bytes> readData(const std::string& key) const;
    // An integer or a double, as a double.
    std::optional<double> readNumber(const std::string& key) const;
    // An integer, or a double with no fractional part within range.
    std::optional<int64_t> readInteger(const std::string& key) const;

    void writeBool(const std::string& key, bool value);
    void writeDouble(const std::string& key, double value);
    void writeInteger(const std::string& key, int64_t value);
    void writeText(const std::string& key, const std::string& value);
    void writeData(const std::string& key, const Bytes& value);
    void writeObject(const std::string& key, const PreferenceValue& value);
    void remove(const std::string& key);
    bool contains(const std::string& key) const;

    // Copies the stored value of `key`, whatever it is, to a key of its own ("<key>.unreadable",
    // or with the date when that is taken) so a reader that could not use it does not lose it
    // to the next write. Returns that key, or nothing when `key` is not stored.
    std::optional<std::string> keepValueAside(const std::string& key, const Date& now);
    // The value `key` had in the last good copy of the file, when there is one.
    std::optional<PreferenceValue> lastGoodValue(const std::string& key) const;

    // Writes pending changes now. Returns the error of this attempt, if any.
    std::optional<FileError> flush();
    bool hasUnflushedChanges() const { return m_dirty; }
    // Writes the unsaved document to a recovery file (see StoreFile::writeRecovery()).
    std::optional<std::filesystem::path> writeRecovery(std::optional<FileError>* error = nullptr);

    // Whether there was a file at all at start: a first launch is one without.
    bool foundFile() const { return m_storeFile && m_storeFile->foundFile(); }
    // Keeps what was read at start as the last good copy; called once the readers of the
    // store have found it sound.
    void confirmLoaded();
    const std::optional<FileError>& lastWriteError() const { return m_lastError; }
    // How the file is; always ok for a store in memory.
    const Published<StoreHealth>& health() const;

    const std::filesystem::path& file() const { return m_file; }
    // The document as written to the file.
    std::string serialized() const;
    // Whether `text` is a document this store can load.
    static bool decodes(std::string_view text);

private:
    void load();
    void changed();
    const nlohmann::json* find(const std::string& key) const;

    std::filesystem::path m_file;
    MainLoop* m_loop = nullptr;
    Duration m_writeBehind {};
    nlohmann::json m_document = nlohmann::json::object();
    bool m_dirty = false;
    std::unique_ptr<StoreFile> m_storeFile;
    // What was read from the file itself, until confirmLoaded() keeps it as the last good copy.
    std::optional<std::string> m_loadedText;
    std::optional<FileError> m_lastError;
    TimerHandle m_flushTimer;
};

} // namespace tavilo
