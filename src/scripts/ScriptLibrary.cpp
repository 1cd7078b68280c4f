/*
 * Keeps the script list in memory and mirrors it to one preferences entry. Each mutator builds a
 * changed copy of the list, assigns it to items and calls save(), which encodes the whole list as
 * JSON. load() runs once from the constructor. When the stored value does not decode, load() first
 * copies it aside, then falls back to the store's last good copy and writes that back. The
 * injected clock stamps new items and edits.
 */
#include "scripts/ScriptLibrary.h"

#include "scripts/DerivedTitle.h"
#include "strings/LocalizationManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tavilo {

ScriptLibrary::ScriptLibrary(PreferencesStore& preferences, Clock clock)
    : m_preferences(preferences)
    , m_clock(std::move(clock))
{
    // Running load() here means items already holds the stored or restored list before any caller
    // reads it.
    load();
}

// The clock keeps a reference to loop, so loop must outlive this library.
ScriptLibrary::ScriptLibrary(PreferencesStore& preferences, const MainLoop& loop)
    : ScriptLibrary(preferences, [&loop] { return loop.currentDate(); })
{
}

void ScriptLibrary::load()
{
    if (!m_preferences.contains(kStorageKey))
        return;
    // Only a Bytes value is decoded. An absent value, or one of another type, counts as
    // unreadable, the same as bytes that fail decode().
    auto decodeValue = [](const std::optional<PreferenceValue>& value) -> std::optional<std::vector<ScriptItem>> {
        if (const auto* data = value ? std::get_if<Bytes>(&*value) : nullptr)
            return decode(*data);
        return std::nullopt;
    };
    if (auto decoded = decodeValue(m_preferences.readObject(kStorageKey))) {
        items = std::move(*decoded);
        return;
    }
    // Whatever is stored (even a value that is not a byte block at all) is copied aside before
    // anything can replace it.
    m_keptAsideKey = m_preferences.keepValueAside(kStorageKey, m_clock());
    // When no last good copy decodes, items keeps its earlier contents and nothing is saved, so
    // the unreadable value stays under kStorageKey until the next save.
    if (auto restored = decodeValue(m_preferences.lastGoodValue(kStorageKey))) {
        items = std::move(*restored);
        m_restored = true;
        // Writing the restored list back replaces the unreadable value, which is why it had to be
        // kept aside first.
        save();
    }
}

bool ScriptLibrary::save()
{
    const std::optional<Bytes> data = encode(items.get());
    // On failure nothing is written and the stored value stays as it was.
    if (!data)
        return false;
    m_preferences.writeData(kStorageKey, *data);
    return true;
}

std::optional<Bytes> ScriptLibrary::encode(const std::vector<ScriptItem>& list)
{
    // ordered_json keeps the keys in the order written.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const ScriptItem& item : list) {
        nlohmann::ordered_json object;
        object["id"] = item.id.toString();
        object["title"] = item.title;
        object["content"] = item.content;
        object["updatedAt"] = item.updatedAt.sinceReference;
        array.push_back(std::move(object));
    }
    // An indent of -1 gives compact output with no newlines, and ensure_ascii false keeps
    // non-ASCII text as raw UTF-8. Any exception still thrown becomes nullopt.
    try {
        // Malformed UTF-8 in a text (from an imported file, say) becomes U+FFFD rather than
        // costing the whole library its save.
        return bytesFromString(array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<ScriptItem>> ScriptLibrary::decode(const Bytes& data)
{
    // With exceptions off, bad JSON yields a discarded value instead of throwing, and the next
    // check turns that into nullopt. An empty array decodes to an empty list.
    const nlohmann::json document = nlohmann::json::parse(data.begin(), data.end(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_array())
        return std::nullopt;
    std::vector<ScriptItem> list;
    list.reserve(document.size());
    for (const auto& object : document) {
        if (!object.is_object())
            return std::nullopt;
        const auto id = object.find("id");
        const auto title = object.find("title");
        const auto content = object.find("content");
        const auto updatedAt = object.find("updatedAt");
        // Each item needs all four keys. Extra keys are ignored, and one missing key rejects the
        // whole list.
        if (id == object.end() || title == object.end() || content == object.end() || updatedAt == object.end())
            return std::nullopt;
        if (!id->is_string() || !title->is_string() || !content->is_string() || !updatedAt->is_number())
            return std::nullopt;
        const auto uuid = Uuid::fromString(id->get_ref<const std::string&>());
        if (!uuid)
            return std::nullopt;
        // updatedAt is read as a double of seconds since the reference date, so an integer stored
        // there is accepted as well.
        list.push_back(ScriptItem { *uuid, title->get<std::string>(), content->get<std::string>(),
            Date::fromReferenceSeconds(updatedAt->get<double>()) });
    }
    return list;
}

// Searches a caller's mutable copy, so a setter can edit the item there before assigning the copy
// to items.
ScriptItem* ScriptLibrary::find(const Uuid& id, std::vector<ScriptItem>& list) const
{
    auto it = std::find_if(list.begin(), list.end(), [&](const ScriptItem& item) { return item.id == id; });
    return it == list.end() ? nullptr : &*it;
}

const ScriptItem* ScriptLibrary::find(const Uuid& id) const
{
    const auto& list = items.get();
    auto it = std::find_if(list.begin(), list.end(), [&](const ScriptItem& item) { return item.id == id; });
    return it == list.end() ? nullptr : &*it;
}

Uuid ScriptLibrary::add(const std::string& title, const std::string& content)
{
    ScriptItem item { Uuid::create(), title, content, m_clock() };
    const Uuid id = item.id;
    // The list is copied, changed and assigned back whole rather than edited through items.get().
    std::vector<ScriptItem> list = items.get();
    list.insert(list.begin(), std::move(item));
    items = std::move(list);
    save();
    return id;
}

std::optional<std::string> ScriptLibrary::title(const Uuid& id) const
{
    const ScriptItem* item = find(id);
    return item ? std::optional(item->title) : std::nullopt;
}

std::optional<std::string> ScriptLibrary::content(const Uuid& id) const
{
    const ScriptItem* item = find(id);
    return item ? std::optional(item->content) : std::nullopt;
}

bool ScriptLibrary::contains(const Uuid& id) const { return find(id) != nullptr; }

void ScriptLibrary::setTitle(const std::string& title, const Uuid& id)
{
    const ScriptItem* current = find(id);
    // Checking the current list first avoids a copy, a new updatedAt and a save when nothing would
    // change.
    if (!current || current->title == title)
        return;
    std::vector<ScriptItem> list = items.get();
    ScriptItem* item = find(id, list);
    item->title = title;
    item->updatedAt = m_clock();
    items = std::move(list);
    save();
}

void ScriptLibrary::setContent(const std::string& content, const Uuid& id)
{
    const ScriptItem* current = find(id);
    if (!current || current->content == content)
        return;
    std::vector<ScriptItem> list = items.get();
    ScriptItem* item = find(id, list);
    item->content = content;
    item->updatedAt = m_clock();
    items = std::move(list);
    save();
}

void ScriptLibrary::remove(const Uuid& id)
{
    if (!contains(id))
        return;
    std::vector<ScriptItem> list = items.get();
    // erase_if drops every item with the id, not just the first.
    std::erase_if(list, [&](const ScriptItem& item) { return item.id == id; });
    items = std::move(list);
    save();
}

std::optional<Uuid> ScriptLibrary::neighbour(const std::optional<Uuid>& id, ScriptDirection direction) const
{
    const auto& list = items.get();
    if (list.empty())
        return std::nullopt;
    const size_t n = list.size();
    const bool forward = direction == ScriptDirection::forward;
    if (id) {
        auto it = std::find_if(list.begin(), list.end(), [&](const ScriptItem& item) { return item.id == *id; });
        if (it != list.end()) {
            const size_t i = static_cast<size_t>(it - list.begin());
            // For example, with n = 3, going backward from i = 0 gives (0 + 3 - 1) % 3 = 2, the
            // last item, and going forward from i = 2 gives 3 % 3 = 0. Adding n before subtracting
            // keeps the unsigned index from wrapping below zero.
            return list[forward ? (i + 1) % n : (i + n - 1) % n].id;
        }
    }
    return forward ? list.front().id : list.back().id;
}

Uuid ScriptLibrary::addBlankScript(const LocalizationManager& localization)
{
    return add(localization.text(LK::libUntitled), std::string());
}

Uuid ScriptLibrary::addCueTemplate(const LocalizationManager& localization)
{
    return add(localization.text(LK::libCueTemplateTitle), localization.text(LK::libCueTemplateBody));
}

std::optional<Uuid> ScriptLibrary::addFromText(const std::string& text, const LocalizationManager& localization)
{
    // Text made only of line breaks and horizontal spaces creates no item.
    if (isBlankText(text))
        return std::nullopt;
    // The title comes from the first non-empty line, trimmed and cut to kDerivedTitleLength
    // graphemes. A first line of spaces alone gives the untitled text instead.
    return add(derivedTitle(text, localization.text(LK::libUntitled)), text);
}

} // namespace tavilo
