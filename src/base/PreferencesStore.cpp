/*
 * Keeps the preferences as one JSON object in memory and persists it through a StoreFile, which
 * loads, saves, keeps a last good copy and writes recovery files. Each write updates the document
 * and marks it dirty. With a main loop, a write-behind timer gathers changes into one flush;
 * without a loop, each change flushes at once; with no file path, nothing is written. Bytes are
 * stored as {"data": base64} and non-finite doubles as null. A store built with no arguments has
 * no file, and lastGoodValue uses one as a scratch document.
 */
#include "PreferencesStore.h"

#include "JsonDepth.h"

#include <cmath>
#include <limits>

namespace tavilo {

using nlohmann::json;

namespace {

std::optional<Bytes> decodeData(const json& value)
{
    // Only an object whose single key is "data" holding a string counts. {"data":"AAE="} decodes;
    // {"data":"x","k":1} does not.
    if (!value.is_object() || value.size() != 1 || !value.contains("data") || !value["data"].is_string())
        return std::nullopt;
    return base64Decode(value["data"].get_ref<const std::string&>());
}

json encode(const PreferenceValue& value)
{
    // This is the counterpart of readObject, which turns the {"data": …} object back into Bytes.
    return std::visit(
        [](const auto& v) -> json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Bytes>)
                return json { { "data", base64Encode(v) } };
            else if constexpr (std::is_same_v<V, double>)
                // JSON has no NaN or infinity; keep the file valid and let readers fall back.
                return std::isfinite(v) ? json(v) : json(nullptr);
            else
                return json(v);
        },
        value);
}

// A document this store can use: one JSON object, nested no deeper than the store writes.
std::optional<json> parseDocument(std::string_view text)
{
    // The depth is checked before parsing, so an over-deep document is refused without being
    // parsed at all.
    if (jsonNestsDeeperThan(text, PreferencesStore::kMaxDepth))
        return std::nullopt;
    // With exceptions disabled, malformed text yields a discarded value instead of throwing.
    json parsed = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

const Published<StoreHealth>& inMemoryHealth()
{
    // A single health value, never changed, shared by every store that has no file.
    static const Published<StoreHealth> health;
    return health;
}

} // namespace

PreferencesStore::PreferencesStore() = default;

PreferencesStore::PreferencesStore(
    std::filesystem::path file, MainLoop* loop, Duration writeBehind, std::filesystem::path recoveryFolder)
    : m_file(std::move(file))
    , m_loop(loop)
    , m_writeBehind(writeBehind)
    , m_storeFile(std::make_unique<StoreFile>(
          StoreFile::Options { m_file, std::move(recoveryFolder), kMaxFileBytes, &PreferencesStore::decodes }, loop))
{
    // StoreFile's retry reruns flush; it is set up before load, which may already request a save.
    m_storeFile->setRetry([this] { flush(); });
    load();
}

// Handed to StoreFile, so StoreFile judges a file readable by the same rules the store parses
// with.
bool PreferencesStore::decodes(std::string_view text) { return parseDocument(text).has_value(); }

PreferencesStore::~PreferencesStore()
{
    // The timer is cancelled first, so it cannot fire into a store being destroyed. Unsaved
    // changes are then flushed synchronously.
    m_flushTimer.cancel();
    if (m_dirty)
        flush();
}

void PreferencesStore::load()
{
    StoreFile::Loaded loaded = m_storeFile->load();
    // Without contents, the document stays empty.
    if (!loaded.contents)
        return;
    // Text that does not parse also leaves the document empty.
    if (auto parsed = parseDocument(*loaded.contents))
        m_document = std::move(*parsed);
    // A load that needs saving is written back through changed. Otherwise the loaded text is kept
    // until confirmLoaded makes it the last good copy.
    if (loaded.needsSave)
        changed();
    else
        m_loadedText = std::move(loaded.contents);
}

void PreferencesStore::confirmLoaded()
{
    // The last good copy is refreshed only after the caller confirms, and from the exact text that
    // was loaded.
    if (m_storeFile && m_loadedText)
        m_storeFile->refreshLastGoodCopy(*m_loadedText);
    m_loadedText.reset();
}

const Published<StoreHealth>& PreferencesStore::health() const
{
    return m_storeFile ? m_storeFile->health() : inMemoryHealth();
}

std::optional<std::string> PreferencesStore::keepValueAside(const std::string& key, const Date& now)
{
    const json* value = find(key);
    if (!value)
        return std::nullopt;
    std::string aside = key + ".unreadable";
    // An earlier copy is never overwritten, and the same value is kept once, however many
    // launches find it.
    for (int n = 2; m_document.contains(aside); ++n) {
        if (m_document[aside] == *value)
            return aside;
        // Appended, not added: GCC 12 warns falsely (-Wrestrict) about the sum.
        aside = key;
        aside.append(".unreadable-").append(now.compactUtcStamp());
        if (n > 2)
            aside.append("-").append(std::to_string(n));
    }
    m_document[aside] = *value;
    changed();
    return aside;
}

std::optional<PreferenceValue> PreferencesStore::lastGoodValue(const std::string& key) const
{
    if (!m_storeFile)
        return std::nullopt;
    const auto text = m_storeFile->lastGoodContents();
    if (!text)
        return std::nullopt;
    // A file-less scratch store parses the last good text, so readObject applies the same type
    // rules to the old value.
    PreferencesStore copy;
    if (auto parsed = parseDocument(*text))
        copy.m_document = std::move(*parsed);
    return copy.readObject(key);
}

std::string PreferencesStore::serialized() const
{
    // One key per line with each value compact: readable, and never larger than a small
    // multiple of the content whatever the values hold.
    std::string text = "{";
    bool first = true;
    // The default nlohmann object keeps its keys sorted, so equal documents serialize to the same
    // text.
    for (const auto& [key, value] : m_document.items()) {
        text += first ? "\n  " : ",\n  ";
        first = false;
        text += json(key).dump(-1, ' ', false, json::error_handler_t::replace);
        text += ": ";
        // Text that is not UTF-8 (a script imported from a broken file) is written with U+FFFD
        // in place of the bad bytes rather than failing the whole store.
        text += value.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    // An empty document is written as "{}" followed by a newline.
    text += first ? "}\n" : "\n}\n";
    return text;
}

std::optional<std::filesystem::path> PreferencesStore::writeRecovery(std::optional<FileError>* error)
{
    return m_storeFile ? m_storeFile->writeRecovery(serialized(), error) : std::nullopt;
}

const json* PreferencesStore::find(const std::string& key) const
{
    auto it = m_document.find(key);
    return it == m_document.end() ? nullptr : &*it;
}

bool PreferencesStore::readBool(const std::string& key) const
{
    const json* value = find(key);
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<PreferenceValue> PreferencesStore::readObject(const std::string& key) const
{
    const json* value = find(key);
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case json::value_t::boolean:
        return PreferenceValue(value->get<bool>());
    case json::value_t::number_integer:
        return PreferenceValue(value->get<int64_t>());
    // Unsigned values above the int64 maximum become doubles and lose precision beyond 2^53.
    case json::value_t::number_unsigned: {
        const uint64_t u = value->get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return PreferenceValue(static_cast<int64_t>(u));
        return PreferenceValue(static_cast<double>(u));
    }
    case json::value_t::number_float:
        return PreferenceValue(value->get<double>());
    case json::value_t::string:
        return PreferenceValue(value->get<std::string>());
    case json::value_t::object:
        if (auto data = decodeData(*value))
            return PreferenceValue(std::move(*data));
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> PreferencesStore::readText(const std::string& key) const
{
    const json* value = find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<Bytes> PreferencesStore::readData(const std::string& key) const
{
    const json* value = find(key);
    return value ? decodeData(*value) : std::nullopt;
}

std::optional<double> PreferencesStore::readNumber(const std::string& key) const
{
    auto value = readObject(key);
    if (!value)
        return std::nullopt;
    if (auto* i = std::get_if<int64_t>(&*value))
        return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&*value))
        return *d;
    return std::nullopt;
}

std::optional<int64_t> PreferencesStore::readInteger(const std::string& key) const
{
    auto value = readObject(key);
    if (!value)
        return std::nullopt;
    if (auto* i = std::get_if<int64_t>(&*value))
        return *i;
    // For example, 3.0 gives 3, while 3.5 and 1e19 give nothing.
    if (auto* d = std::get_if<double>(&*value)) {
        // 2^63 is the first double past the int64 range.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
            return static_cast<int64_t>(*d);
    }
    return std::nullopt;
}

void PreferencesStore::writeBool(const std::string& key, bool value) { writeObject(key, value); }
void PreferencesStore::writeDouble(const std::string& key, double value) { writeObject(key, value); }
void PreferencesStore::writeInteger(const std::string& key, int64_t value) { writeObject(key, value); }
void PreferencesStore::writeText(const std::string& key, const std::string& value) { writeObject(key, value); }
void PreferencesStore::writeData(const std::string& key, const Bytes& value) { writeObject(key, value); }

void PreferencesStore::writeObject(const std::string& key, const PreferenceValue& value)
{
    // The value is encoded before the comparison, so it is compared in its stored form; a NaN
    // encodes as null and equals a stored null.
    json encoded = encode(value);
    // Writing what is already stored changes nothing: every settings save writes every key,
    // and a long script must not cost a rewrite of the whole file each time.
    if (const json* current = find(key); current && *current == encoded)
        return;
    m_document[key] = std::move(encoded);
    changed();
}

void PreferencesStore::remove(const std::string& key)
{
    // erase returns the number of keys removed, so removing an absent key causes no save.
    if (m_document.erase(key))
        changed();
}

bool PreferencesStore::contains(const std::string& key) const { return find(key) != nullptr; }

void PreferencesStore::changed()
{
    m_dirty = true;
    // With no file, m_dirty stays set until a flush clears it.
    if (m_file.empty())
        return;
    if (!m_loop) {
        flush();
        return;
    }
    // A change made while the timer is pending joins that flush, so the delay counts from the
    // first unsaved change.
    if (!m_flushTimer.isPending())
        m_flushTimer = m_loop->schedule(m_writeBehind, [this] { flush(); });
}

std::optional<FileError> PreferencesStore::flush()
{
    m_flushTimer.cancel();
    if (m_file.empty()) {
        m_dirty = false;
        return std::nullopt;
    }
    auto error = m_storeFile->save(serialized());
    // After a failed save, m_dirty stays set, so a StoreFile retry or the destructor writes again.
    m_lastError = error;
    if (!error)
        m_dirty = false;
    return error;
}

} // namespace tavilo
