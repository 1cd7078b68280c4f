/*
 * Keeps one store file on disk for its owner. load() reads it on the first call only, checks it
 * with the decodes option, moves a damaged file aside and falls back to the last good copy, then
 * may take the newest matching recovery file from the recovery folder. save() writes through
 * writeFileAtomically and records a fingerprint of the result as the base; on failure it publishes
 * saveFailing and schedules m_retry with a growing delay. writeRecovery() stores unsaved contents
 * with that base, so a later load can tell whether the file has changed since. Every outcome
 * reaches observers through publish().
 */
#include "StoreFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace tavilo {

namespace fs = std::filesystem;

// The trailing return covers a value outside the listed cases.
std::string_view storeConditionName(StoreCondition condition)
{
    switch (condition) {
    case StoreCondition::ok:
        return "ok";
    case StoreCondition::restored:
        return "restored";
    case StoreCondition::unreadable:
        return "unreadable";
    case StoreCondition::saveFailing:
        return "saveFailing";
    case StoreCondition::tooLarge:
        return "tooLarge";
    }
    return "ok";
}

namespace {

// "preferences.json.recovery-20261213T101500Z.json": one per failed quit, never overwritten.
constexpr std::string_view kRecoveryInfix = ".recovery-";

} // namespace

StoreFile::StoreFile(Options options, MainLoop* loop)
    : m_options(std::move(options))
    , m_loop(loop)
    , m_health(StoreHealth { m_options.file })
{
}

// With a loop, stamps follow the loop's clock; without one, the system time.
Date StoreFile::now() const { return m_loop ? m_loop->currentDate() : Date::systemNow(); }

// Edits a copy and assigns it back only when it differs, since every assignment to a Published
// notifies its observers, even an equal one.
void StoreFile::publish(const std::function<void(StoreHealth&)>& change)
{
    StoreHealth health = m_health.get();
    change(health);
    if (!(health == m_health.get()))
        m_health = std::move(health);
}

// Size, modification time in seconds and nanoseconds, and inode, e.g. "812:1000.250:77". Any file
// that cannot be stat'ed gives "missing", so two absent files compare equal.
std::string StoreFile::fingerprint(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return "missing";
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "."
        + std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ino);
}

StoreFile::Loaded StoreFile::load()
{
    Loaded loaded;
    // A second call returns an empty Loaded, so only the first caller receives contents.
    if (m_loaded)
        return loaded;
    m_loaded = true;
    const fs::path& file = m_options.file;
    // A maxBytes of zero means no limit.
    const auto limit = m_options.maxBytes ? std::optional<std::uintmax_t>(m_options.maxBytes) : std::nullopt;
    ReadResult read = readWholeFile(file, limit);
    m_foundFile = read.status != ReadStatus::missing;
    // Old kept-aside files are pruned on every first load, whatever the read finds.
    const std::vector<fs::path> kept = pruneKeptAside(file, kKeptAsideLimit);
    publish([&](StoreHealth& h) { h.keptAside = kept; });

    switch (read.status) {
    case ReadStatus::missing:
        break;
    case ReadStatus::failed:
    case ReadStatus::tooLarge:
        // Not damage: the file stays exactly as it is and is not saved over this session.
        m_maySave = false;
        m_launchCondition = read.status == ReadStatus::failed ? StoreCondition::unreadable : StoreCondition::tooLarge;
        publish([&](StoreHealth& h) {
            h.condition = m_launchCondition;
            h.lastError = read.error;
        });
        return loaded;
    case ReadStatus::ok:
        // With no decodes function, any file that reads whole counts as sound. m_base is taken
        // only from such a read.
        if (!m_options.decodes || m_options.decodes(read.contents)) {
            m_base = fingerprint(file);
            loaded.contents = std::move(read.contents);
            break;
        }
        // Damaged: kept aside, never overwritten, and replaced by the last good copy if any.
        const auto keptPath = moveAsideUnreadable(file, now().compactUtcStamp());
        // When the move fails, saving stays off so the damaged file is never written over while it
        // is still in place.
        if (!keptPath) {
            m_maySave = false;
            m_launchCondition = StoreCondition::unreadable;
            const int code = errno;
            publish([&](StoreHealth& h) {
                h.condition = m_launchCondition;
                h.lastError = FileError { "cannot keep the damaged file " + file.string() + " aside", code };
            });
            return loaded;
        }
        // Pruned again because the move has just added a kept-aside file.
        const std::vector<fs::path> nowKept = pruneKeptAside(file, kKeptAsideLimit);
        m_launchCondition = StoreCondition::unreadable;
        std::optional<Date> copyDate;
        std::optional<fs::path> copyPath;
        // needsSave asks the owner to write the restored copy back, because the file itself has
        // been moved away.
        if (auto copy = lastGoodContents()) {
            m_launchCondition = StoreCondition::restored;
            copyPath = lastGoodCopyPath(file);
            copyDate = modificationDate(*copyPath);
            loaded.contents = std::move(copy);
            loaded.needsSave = true;
        }
        publish([&](StoreHealth& h) {
            h.condition = m_launchCondition;
            h.keptAside = nowKept;
            h.restoredFrom = copyPath;
            h.restoredCopyDate = copyDate;
        });
        break;
    }
    // Reached only for a missing, sound or restored file; the unreadable, too-large and unmovable
    // cases have already returned.
    loadRecovery(loaded);
    return loaded;
}

void StoreFile::loadRecovery(Loaded& loaded)
{
    if (m_options.recoveryFolder.empty())
        return;
    // Recovery files are matched by name prefix, e.g. "preferences.json.recovery-".
    const std::string prefix = m_options.file.filename().string() + std::string(kRecoveryInfix);
    std::vector<fs::path> candidates;
    std::error_code ec;
    // With the error_code overload, a missing or unreadable folder ends the loop instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(m_options.recoveryFolder, ec)) {
        if (entry.path().filename().string().starts_with(prefix))
            candidates.push_back(entry.path());
    }
    if (candidates.empty())
        return;
    // The stamp in the name orders them; the newest holds the latest unsaved state.
    std::sort(candidates.begin(), candidates.end());
    const fs::path newest = candidates.back();
    // The contents sit inside a JSON string, where escaping can make them longer, next to the
    // other fields. So twice maxBytes plus 4096 is allowed: for 64 MiB that is 128 MiB plus 4096
    // bytes.
    const auto limit = m_options.maxBytes ? std::optional<std::uintmax_t>(m_options.maxBytes * 2 + 4096) : std::nullopt;
    const ReadResult read = readWholeFile(newest, limit);
    std::optional<Recovery> recovery;
    if (read.status == ReadStatus::ok)
        recovery = decodeRecovery(read.contents);
    // The recovery must name this very store file, and its contents must pass the same decodes
    // check.
    const bool usable = recovery && recovery->store == m_options.file
        && (!m_options.decodes || m_options.decodes(recovery->contents));
    if (!usable)
        return; // left where it is for the user; it is not ours to judge further
    // Loaded only when the store is exactly as the recovery found it and was read whole.
    if (m_maySave && recovery->base == fingerprint(m_options.file) && m_launchCondition == StoreCondition::ok) {
        loaded.contents = std::move(recovery->contents);
        loaded.needsSave = true;
        m_loadedRecovery = newest;
        m_launchCondition = StoreCondition::restored;
        publish([&](StoreHealth& h) {
            h.condition = m_launchCondition;
            h.restoredFrom = newest;
            h.restoredCopyDate = recovery->written;
        });
        return;
    }
    // Otherwise the path is only reported, and the file is left in place.
    publish([&](StoreHealth& h) { h.recoveryNotLoaded = newest; });
}

std::optional<FileError> StoreFile::save(std::string_view contents)
{
    // This attempt replaces any retry that is still pending.
    m_retryTimer.cancel();
    if (!m_maySave) {
        // Reported as the launch found it; the file is not touched.
        return m_health.get().lastError ? m_health.get().lastError
                                        : std::optional(FileError { "not saved: " + m_options.file.string() + " could not be read", EIO });
    }
    std::optional<FileError> error = writeFileAtomically(m_options.file, contents);
    if (error) {
        m_saveFailing = true;
        publish([&](StoreHealth& h) {
            h.condition = StoreCondition::saveFailing;
            h.lastError = error;
        });
        if (m_loop && m_retry) {
            // Each failure doubles the next delay up to kLongestRetry: a first delay d gives d,
            // 2d, 4d and so on, until the cap.
            const Duration delay = m_nextRetry;
            m_nextRetry = std::min<Duration>(m_nextRetry * 2, kLongestRetry);
            m_retryTimer = m_loop->schedule(delay, [this] {
                if (m_retry)
                    m_retry();
            });
        }
        return error;
    }
    // The base follows the file just written, so a recovery made after this refers to it.
    m_base = fingerprint(m_options.file);
    m_nextRetry = kFirstRetry;
    m_saveFailing = false;
    // The recovery loaded at launch is deleted once its contents have reached the file.
    if (m_loadedRecovery) {
        std::error_code ignored;
        fs::remove(*m_loadedRecovery, ignored);
        m_loadedRecovery.reset();
    }
    publish([&](StoreHealth& h) {
        // The condition goes back to the launch condition rather than ok, so a restore stays
        // visible after a save.
        h.condition = m_launchCondition;
        h.lastError.reset();
    });
    return std::nullopt;
}

void StoreFile::refreshLastGoodCopy(std::string_view contents)
{
    const fs::path copy = lastGoodCopyPath(m_options.file);
    // Rewritten only when it differs, so an unchanged store costs one read at launch.
    const auto limit = std::optional<std::uintmax_t>(contents.size());
    const ReadResult current = readWholeFile(copy, limit);
    if (current.status == ReadStatus::ok && current.contents == contents)
        return;
    writeFileAtomically(copy, contents);
}

std::optional<std::string> StoreFile::lastGoodContents() const
{
    const auto limit = m_options.maxBytes ? std::optional<std::uintmax_t>(m_options.maxBytes) : std::nullopt;
    ReadResult read = readWholeFile(lastGoodCopyPath(m_options.file), limit);
    // A copy that fails decodes is treated as absent.
    if (read.status != ReadStatus::ok || (m_options.decodes && !m_options.decodes(read.contents)))
        return std::nullopt;
    return std::move(read.contents);
}

std::optional<fs::path> StoreFile::writeRecovery(std::string_view contents, std::optional<FileError>* error)
{
    if (m_options.recoveryFolder.empty())
        return std::nullopt;
    const Date written = now();
    fs::path path = m_options.recoveryFolder
        / (m_options.file.filename().string() + std::string(kRecoveryInfix) + written.compactUtcStamp() + ".json");
    // Adds -2, -3 and so on when the stamped name already exists, so no recovery file is
    // overwritten.
    for (int n = 2; fs::exists(path); ++n) {
        path = m_options.recoveryFolder
            / (m_options.file.filename().string() + std::string(kRecoveryInfix) + written.compactUtcStamp() + "-"
                + std::to_string(n) + ".json");
    }
    // The base recorded is the fingerprint from the last sound load or successful save.
    const std::string text = encodeRecovery(Recovery { m_options.file, m_base, written, std::string(contents) });
    if (auto failed = writeFileAtomically(path, text)) {
        if (error)
            *error = std::move(failed);
        return std::nullopt;
    }
    return path;
}

std::string StoreFile::encodeRecovery(const Recovery& recovery)
{
    // ordered_json keeps the fields in the order store, base, written, contents.
    nlohmann::ordered_json object;
    object["store"] = recovery.store.string();
    object["base"] = recovery.base;
    object["written"] = recovery.written.sinceReference;
    object["contents"] = recovery.contents;
    // The replace handler turns invalid UTF-8 into U+FFFD instead of throwing, so such bytes are
    // not kept as they were.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<StoreFile::Recovery> StoreFile::decodeRecovery(std::string_view text)
{
    // Parsing without exceptions gives a discarded value on bad text, and that value is not an
    // object.
    const auto object = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (!object.is_object())
        return std::nullopt;
    const auto store = object.find("store");
    const auto base = object.find("base");
    const auto written = object.find("written");
    const auto contents = object.find("contents");
    // All four fields are required with these types; any extra fields are ignored.
    if (store == object.end() || base == object.end() || written == object.end() || contents == object.end()
        || !store->is_string() || !base->is_string() || !written->is_number() || !contents->is_string())
        return std::nullopt;
    return Recovery { fs::path(store->get<std::string>()), base->get<std::string>(),
        Date::fromReferenceSeconds(written->get<double>()), contents->get<std::string>() };
}

} // namespace tavilo
