/*
 * Decodes the template catalog from JSON, cleans the user's field values, derives a target
 * duration, and writes the generation request. Each reader in the anonymous namespace checks one
 * JSON type and throws DecodeError on any mismatch. decodeObject runs a whole decode inside one
 * try, so a single fault anywhere rejects the whole document, and loadCatalog turns that rejection
 * into an empty catalog. On the request side, buildRequest passes the user's values through
 * cleanedFields, and encodeRequest writes the result as compact JSON that decodeRequest can read
 * back with the same readers.
 */
#include "studio/StudioFormats.h"

#include "base/DurableFile.h"
#include "base/GraphemeText.h"
#include "base/JsonDepth.h"
#include "base/WordCount.h"
#include "cue/CueScript.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tavilo {

namespace {

using nlohmann::json;

// The catalog nests five levels (catalog, templates, template, fields, options, label); a
// document much deeper than that is not ours and is refused before parsing.
constexpr size_t kMaxCatalogDepth = 16;
// The shipped catalog is a few tens of kilobytes.
constexpr std::uintmax_t kMaxCatalogBytes = 4 * 1024 * 1024;

// Thrown by the readers below; caught once at the top, where it empties the catalog.
struct DecodeError { };

// Returns null both for a missing key and for a JSON null. required and optional are built on
// this, so both treat null as absent.
const json* member(const json& object, const char* key)
{
    const auto it = object.find(key);
    // A null counts as absent, as it does for the optional keys of any decoder.
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// A missing or null key throws, which ends the whole decode rather than leaving a default value in
// place.
const json& required(const json& object, const char* key)
{
    const json* value = member(object, key);
    if (!value)
        throw DecodeError {};
    return *value;
}

std::string text(const json& value)
{
    if (!value.is_string())
        throw DecodeError {};
    return value.get<std::string>();
}

// Accepts signed and unsigned JSON integers. An unsigned value above INT64_MAX is refused rather
// than wrapped to a negative number. A floating-point number such as 3.0 fails is_number_integer
// and is refused too.
int64_t integer(const json& value)
{
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<uint64_t>();
        if (unsignedValue > static_cast<uint64_t>(INT64_MAX))
            throw DecodeError {};
        return static_cast<int64_t>(unsignedValue);
    }
    if (!value.is_number_integer())
        throw DecodeError {};
    return value.get<int64_t>();
}

bool boolean(const json& value)
{
    if (!value.is_boolean())
        throw DecodeError {};
    return value.get<bool>();
}

const json& object(const json& value)
{
    if (!value.is_object())
        throw DecodeError {};
    return value;
}

// The element type is whatever read returns. Any one element that fails throws out of the whole
// list.
template<typename Read>
auto list(const json& value, Read read)
{
    if (!value.is_array())
        throw DecodeError {};
    std::vector<decltype(read(value))> items;
    items.reserve(value.size());
    for (const json& item : value)
        items.push_back(read(item));
    return items;
}

// An absent or null key gives nullopt. A key that is present but has the wrong type still throws,
// because read is applied without a guard.
template<typename Read>
auto optional(const json& parent, const char* key, Read read) -> std::optional<decltype(read(parent))>
{
    if (const json* value = member(parent, key))
        return read(*value);
    return std::nullopt;
}

StudioLocalizedText localized(const json& value)
{
    // Called only for its type check; the reference it returns is discarded.
    object(value);
    return StudioLocalizedText { text(required(value, "zh")), text(required(value, "en")) };
}

// Matches exactly these four spellings, case-sensitively, so "Text" or any other text throws.
StudioFieldKind fieldKind(const json& value)
{
    const std::string raw = text(value);
    if (raw == "text")
        return StudioFieldKind::text;
    if (raw == "multiline")
        return StudioFieldKind::multiline;
    if (raw == "segmented")
        return StudioFieldKind::segmented;
    if (raw == "toggle")
        return StudioFieldKind::toggle;
    throw DecodeError {};
}

StudioTone tone(const json& value)
{
    // The accepted spellings are exactly the ones rawValue produces.
    if (const auto decoded = studioToneFromRawValue(text(value)))
        return *decoded;
    throw DecodeError {};
}

StudioFieldOption option(const json& value)
{
    object(value);
    return StudioFieldOption { text(required(value, "id")), localized(required(value, "label")) };
}

StudioTemplateField field(const json& value)
{
    object(value);
    StudioTemplateField f;
    f.id = text(required(value, "id"));
    f.kind = fieldKind(required(value, "kind"));
    f.required = boolean(required(value, "required"));
    f.maxLength = integer(required(value, "maxLength"));
    // A negative limit is refused here, so every decoded field keeps the header's rule that
    // maxLength is never negative.
    if (f.maxLength < 0)
        throw DecodeError {};
    f.label = localized(required(value, "label"));
    // The optional keys below may be absent or null, but a present value of the wrong type still
    // rejects the whole catalog.
    f.placeholder = optional(value, "placeholder", localized);
    // Wrapped in a lambda because list needs its reader as a second argument.
    f.options = optional(value, "options", [](const json& v) { return list(v, option); });
    f.defaultOption = optional(value, "defaultOption", text);
    f.allowsImport = optional(value, "allowsImport", boolean);
    return f;
}

ScriptTemplate scriptTemplate(const json& value)
{
    object(value);
    ScriptTemplate t;
    t.id = text(required(value, "id"));
    t.version = integer(required(value, "version"));
    t.icon = text(required(value, "icon"));
    t.name = localized(required(value, "name"));
    t.tagline = localized(required(value, "tagline"));
    // May decode as empty; targetDurationSeconds then ignores the chosen duration and derives one
    // from the original field.
    t.durationPresets = list(required(value, "durationPresets"), integer);
    t.defaultDuration = integer(required(value, "defaultDuration"));
    t.defaultTone = tone(required(value, "defaultTone"));
    t.fields = list(required(value, "fields"), field);
    t.hidden = optional(value, "hidden", boolean);
    return t;
}

// Trims white space and line breaks; the value kept is at most maxLength characters.
std::string cleaned(std::string_view value, int64_t maxLength)
{
    const std::string_view trimmed = cue::trimWhitespaceAndNewlines(value);
    // Blank or whitespace-only input gives an empty string, and cleanedFields drops such a value
    // entirely.
    if (trimmed.empty())
        return {};
    // maxLength is clamped at zero and counts grapheme clusters, not bytes. For example, a limit
    // of 3 on "héllo" keeps "hél".
    return graphemePrefix(trimmed, static_cast<size_t>(std::max<int64_t>(0, maxLength)));
}

} // namespace

// These are the wire spellings: encodeRequest writes them and studioToneFromRawValue matches
// against them.
std::string_view rawValue(StudioTone tone)
{
    switch (tone) {
    case StudioTone::professional:
        return "professional";
    case StudioTone::warm:
        return "warm";
    case StudioTone::humorous:
        return "humorous";
    case StudioTone::energetic:
        return "energetic";
    }
    // Reached only for a value outside the four enumerators.
    return "professional";
}

// Does a linear search over the tones, inverting rawValue. Unknown text, including a different
// case, gives nullopt.
std::optional<StudioTone> studioToneFromRawValue(std::string_view raw)
{
    for (const StudioTone tone : kAllStudioTones) {
        if (rawValue(tone) == raw)
            return tone;
    }
    return std::nullopt;
}

const StudioTemplateField* ScriptTemplate::field(std::string_view fieldId) const
{
    // Returns the first field with a matching id. The pointer stays valid only while the fields
    // vector is neither resized nor destroyed.
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const StudioTemplateField& f) { return f.id == fieldId; });
    return it == fields.end() ? nullptr : &*it;
}

const ScriptTemplate* TemplateCatalog::find(std::string_view templateId) const
{
    // Returns the first template with a matching id. The pointer points into templates and follows
    // the same lifetime rule as ScriptTemplate::field.
    const auto it = std::find_if(templates.begin(), templates.end(), [&](const ScriptTemplate& t) { return t.id == templateId; });
    return it == templates.end() ? nullptr : &*it;
}

namespace {

// Parses `input` as one JSON object and decodes it with `decode`; any fault in the text or a
// record rejects the whole input.
template<typename Decode>
auto decodeObject(std::string_view input, Decode decode) -> std::optional<decltype(decode(json()))>
{
    // The depth check runs on the raw text, so a deeply nested document never reaches the parser.
    if (jsonNestsDeeperThan(input, kMaxCatalogDepth))
        return std::nullopt;
    // Parsing with exceptions turned off means malformed text becomes a discarded value instead of
    // throwing.
    const json document = json::parse(input, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    try {
        return decode(document);
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<TemplateCatalog> decodeCatalog(std::string_view input)
{
    return decodeObject(input, [](const json& document) {
        TemplateCatalog catalog;
        catalog.catalogVersion = integer(required(document, "catalogVersion"));
        catalog.templates = list(required(document, "templates"), scriptTemplate);
        return catalog;
    });
}

TemplateCatalog loadCatalog(const std::filesystem::path& file)
{
    // Any read status other than ok gives the empty catalog, with version 0 and no templates.
    const ReadResult read = readWholeFile(file, kMaxCatalogBytes);
    if (read.status != ReadStatus::ok)
        return {};
    // A file that reads correctly but does not decode also gives the empty catalog.
    return decodeCatalog(read.contents).value_or(TemplateCatalog {});
}

std::map<std::string, std::string> cleanedFields(const ScriptTemplate& templ, const std::map<std::string, std::string>& values)
{
    std::map<std::string, std::string> fields;
    // Walks the template's declared fields and looks each one up in values. Values stored under
    // undeclared ids are never visited, so they are dropped.
    for (const StudioTemplateField& f : templ.fields) {
        const auto value = values.find(f.id);
        if (value == values.end())
            continue;
        std::string kept = cleaned(value->second, f.maxLength);
        if (!kept.empty())
            fields.emplace(f.id, std::move(kept));
    }
    return fields;
}

std::vector<const StudioTemplateField*> missingRequiredFields(const ScriptTemplate& templ,
    const std::map<std::string, std::string>& cleanedValues)
{
    std::vector<const StudioTemplateField*> missing;
    for (const StudioTemplateField& f : templ.fields) {
        // Checks the cleaned map, not the raw values. A required field the user filled with only
        // spaces counts as missing, because cleanedFields dropped it.
        if (f.required && !cleanedValues.contains(f.id))
            missing.push_back(&f);
    }
    return missing;
}

int64_t targetDurationSeconds(const ScriptTemplate& templ, const std::map<std::string, std::string>& values,
    std::string_view locale, int64_t chosenSeconds)
{
    // With presets, the chosen value is returned unchanged and is not checked against them.
    if (!templ.durationPresets.empty())
        return chosenSeconds;
    const auto original = values.find(std::string(kOriginalFieldId));
    // Uses the raw, uncleaned value. A missing original field gives an empty view, which means
    // zero words and so the 30-second minimum.
    const std::string_view raw = original == values.end() ? std::string_view {} : std::string_view(original->second);
    // Only the spoken part of the parsed script is counted.
    const int64_t words = wordCount(CueScript::parse(raw).spokenOnly);
    // Any locale other than "en" gets the 240-word rate.
    const int64_t perMinute = locale == "en" ? 160 : 240;
    // Whole seconds of words / rate * 60, in integers so 480 / 240 * 60 is exactly 120.
    const int64_t seconds = words * 60 / perMinute;
    // For example, 100 English words give 100*60/160 = 37 s, 50 give 18 and are raised to 30, and
    // 10000 words at 240 give 2500 and are cut to 1800.
    return std::clamp<int64_t>(seconds < 31 ? 30 : seconds, 30, 1800);
}

StudioRequest buildRequest(const ScriptTemplate& templ, const std::map<std::string, std::string>& values,
    std::string locale, int64_t targetSeconds, StudioTone tone, bool regenerate, std::string effort)
{
    StudioRequest request;
    request.templateId = templ.id;
    request.templateVersion = templ.version;
    request.locale = std::move(locale);
    request.targetDurationSec = targetSeconds;
    request.tone = tone;
    // Fields go through cleanedFields, so blank values and undeclared ids never reach the request.
    // targetSeconds is used as given.
    request.fields = cleanedFields(templ, values);
    request.regenerate = regenerate;
    request.effort = std::move(effort);
    return request;
}

std::string encodeRequest(const StudioRequest& request)
{
    // Built as an explicit object so that an empty map encodes as {} rather than null.
    json fields = json::object();
    for (const auto& [id, value] : request.fields)
        fields[id] = value;
    // nlohmann::json keeps object keys in a sorted map, so the output lists keys alphabetically,
    // not in this order.
    const json document = {
        { "templateId", request.templateId },
        { "templateVersion", request.templateVersion },
        { "locale", request.locale },
        { "targetDurationSec", request.targetDurationSec },
        { "tone", rawValue(request.tone) },
        { "fields", std::move(fields) },
        { "regenerate", request.regenerate },
        { "effort", request.effort },
    };
    // Values typed by the user may hold malformed UTF-8; it goes out as U+FFFD rather than
    // failing the request.
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<StudioRequest> decodeRequest(std::string_view input)
{
    return decodeObject(input, [](const json& document) {
        StudioRequest request;
        request.templateId = text(required(document, "templateId"));
        request.templateVersion = integer(required(document, "templateVersion"));
        request.locale = text(required(document, "locale"));
        request.targetDurationSec = integer(required(document, "targetDurationSec"));
        request.tone = tone(required(document, "tone"));
        // Each field value must be a string. Unlike the optional keys elsewhere, a null value
        // throws here, because text refuses null.
        for (const auto& [id, value] : object(required(document, "fields")).items())
            request.fields.emplace(id, text(value));
        request.regenerate = boolean(required(document, "regenerate"));
        request.effort = text(required(document, "effort"));
        return request;
    });
}

} // namespace tavilo
