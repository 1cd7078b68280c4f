/*
 * Holds the recorded sessions in a Published list and persists them through StoreFile as one JSON
 * array. The constructor gives StoreFile the path, the recovery folder, the size limit and
 * decode() as its test of a readable file, points its retry at save(), then loads. record() and
 * clear() replace the whole list once and then save. encode() and decode() are the only conversion
 * between the list and the file text.
 */
#include "stats/StatsStore.h"

#include "base/DurableFile.h"
#include "base/JsonDepth.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <numeric>

namespace tavilo {

namespace fs = std::filesystem;

namespace {

// JSON has no not-a-number: it would be written as null and cost the whole file its next read.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

StatsStore::StatsStore(const AppPaths& paths, MainLoop& loop)
    : StatsStore(paths.statsFile(), loop, paths.stateDir)
{
}

StatsStore::StatsStore(fs::path file, MainLoop& loop, fs::path recoveryFolder)
    : m_file(std::move(file))
    , m_storeFile(StoreFile::Options { m_file, std::move(recoveryFolder), kMaxFileBytes,
                      [](std::string_view text) { return decode(text).has_value(); } },
          &loop)
{
    // StoreFile retries a failed write later through this callback, which writes the list as it is
    // at that time.
    m_storeFile.setRetry([this] { save(); });
    // The folder is made now so a later write only has the file to create; failing here is
    // harmless, the write tries again.
    std::error_code ignored;
    fs::create_directories(m_file.parent_path(), ignored);
    load();
}

void StatsStore::load()
{
    StoreFile::Loaded loaded = m_storeFile.load();
    // Nothing readable: the list stays empty and no file is written.
    if (!loaded.contents)
        return;
    if (auto decoded = decode(*loaded.contents))
        m_sessions = std::move(*decoded);
    // needsSave asks for the decoded list to be written back; otherwise the text just read is
    // handed to StoreFile as its last good copy.
    if (loaded.needsSave)
        save();
    else
        m_storeFile.refreshLastGoodCopy(*loaded.contents);
}

std::optional<fs::path> StatsStore::keptAsidePath() const
{
    const auto& health = m_storeFile.health().get();
    // Empty when no damaged file was set aside; when there are several, the first one listed is
    // returned.
    if (health.keptAside.empty())
        return std::nullopt;
    return health.keptAside.front();
}

bool StatsStore::save()
{
    // StoreFile::save yields a value only on failure, so m_unsaved is true exactly while the last
    // write has failed; hasUnsavedSessions() reports it.
    m_unsaved = m_storeFile.save(encode(m_sessions.get())).has_value();
    return !m_unsaved;
}

std::optional<fs::path> StatsStore::writeRecovery(std::optional<FileError>* error)
{
    // Encodes the list in memory, whether or not it was saved.
    return m_storeFile.writeRecovery(encode(m_sessions.get()), error);
}

void StatsStore::record(const RehearsalSession& session)
{
    // A fresh list is built and assigned once, so observers see a single change. With 500 stored,
    // the new session goes first, the 499 newest follow, and the oldest is dropped.
    std::vector<RehearsalSession> list;
    list.reserve(std::min<size_t>(m_sessions.get().size() + 1, maxSessions));
    list.push_back(session);
    for (const RehearsalSession& older : m_sessions.get()) {
        if (static_cast<int64_t>(list.size()) >= maxSessions)
            break;
        list.push_back(older);
    }
    m_sessions = std::move(list);
    // A failed save keeps the new list in memory and marks it unsaved.
    save();
}

std::optional<RehearsalSession> StatsStore::latest() const
{
    const auto& list = m_sessions.get();
    if (list.empty())
        return std::nullopt;
    return list.front();
}

double StatsStore::totalDuration() const
{
    const auto& list = m_sessions.get();
    // The sum of every stored duration in seconds; 0 when the list is empty.
    return std::accumulate(list.begin(), list.end(), 0.0,
        [](double sum, const RehearsalSession& session) { return sum + session.duration; });
}

void StatsStore::clear()
{
    // Observers see the empty list at once; a failed write leaves the old file until a retry
    // succeeds.
    m_sessions = std::vector<RehearsalSession>();
    save();
}

std::string StatsStore::encode(const std::vector<RehearsalSession>& sessions)
{
    // ordered_json keeps the keys in the order written.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const RehearsalSession& session : sessions) {
        nlohmann::ordered_json object;
        object["id"] = session.id.toString();
        if (session.scriptID)
            object["scriptID"] = session.scriptID->toString();
        object["scriptTitle"] = session.scriptTitle;
        // Each double passes through finiteOrZero, so a non-finite value is written as 0.
        object["startedAt"] = finiteOrZero(session.startedAt.sinceReference);
        object["duration"] = finiteOrZero(session.duration);
        // Written as a JSON integer, which decode() requires.
        object["words"] = session.words;
        object["avgWordsPerMin"] = finiteOrZero(session.avgWordsPerMin);
        object["completion"] = finiteOrZero(session.completion);
        object["reachedEnd"] = session.reachedEnd;
        array.push_back(std::move(object));
    }
    // A title with malformed UTF-8 (from an imported document) becomes U+FFFD rather than
    // failing the whole write.
    return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::vector<RehearsalSession>> StatsStore::decode(std::string_view json)
{
    // The file is an array of flat objects; deeper nesting is not one this store wrote.
    if (jsonNestsDeeperThan(json, 4))
        return std::nullopt;
    const nlohmann::json document = nlohmann::json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_array())
        return std::nullopt;
    std::vector<RehearsalSession> list;
    list.reserve(document.size());
    // One malformed element fails the whole decode, so a partial list is never returned.
    for (const auto& object : document) {
        if (!object.is_object())
            return std::nullopt;
        // Points to the value under key, or is null when the key is absent. Keys that are never
        // looked up are ignored.
        auto field = [&](const char* key) -> const nlohmann::json* {
            const auto it = object.find(key);
            return it == object.end() ? nullptr : &*it;
        };
        const auto* id = field("id");
        const auto* scriptID = field("scriptID");
        const auto* title = field("scriptTitle");
        const auto* startedAt = field("startedAt");
        const auto* duration = field("duration");
        const auto* words = field("words");
        const auto* pace = field("avgWordsPerMin");
        const auto* completion = field("completion");
        const auto* reachedEnd = field("reachedEnd");
        // The double fields accept any JSON number, integers included. words must be an integer
        // (12.0 fails) and reachedEnd a boolean.
        if (!id || !id->is_string() || !title || !title->is_string() || !startedAt || !startedAt->is_number()
            || !duration || !duration->is_number() || !words || !words->is_number_integer() || !pace
            || !pace->is_number() || !completion || !completion->is_number() || !reachedEnd
            || !reachedEnd->is_boolean())
            return std::nullopt;
        RehearsalSession session;
        const auto uuid = Uuid::fromString(id->get_ref<const std::string&>());
        if (!uuid)
            return std::nullopt;
        session.id = *uuid;
        // scriptID may be missing or null for no script. Any other value must be a string holding
        // a valid UUID.
        if (scriptID && !scriptID->is_null()) {
            if (!scriptID->is_string())
                return std::nullopt;
            session.scriptID = Uuid::fromString(scriptID->get_ref<const std::string&>());
            if (!session.scriptID)
                return std::nullopt;
        }
        session.scriptTitle = title->get<std::string>();
        session.startedAt = Date::fromReferenceSeconds(startedAt->get<double>());
        session.duration = duration->get<double>();
        // An unsigned value beyond the signed range is not a word count this program wrote.
        if (words->is_number_unsigned() && words->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            return std::nullopt;
        session.words = words->get<int64_t>();
        session.avgWordsPerMin = pace->get<double>();
        session.completion = completion->get<double>();
        session.reachedEnd = reachedEnd->get<bool>();
        list.push_back(std::move(session));
    }
    return list;
}

} // namespace tavilo
