#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavilo {

// A text in both interface languages.
struct StudioLocalizedText {
    std::string zh;
    std::string en;

    // `en` for an English interface, `zh` otherwise.
    const std::string& text(bool english) const { return english ? en : zh; }
    bool operator==(const StudioLocalizedText&) const = default;
};

enum class StudioFieldKind { text, multiline, segmented, toggle };

struct StudioFieldOption {
    std::string id; // stored as the field's value when chosen
    StudioLocalizedText label;

    bool operator==(const StudioFieldOption&) const = default;
};

struct StudioTemplateField {
    std::string id;
    StudioFieldKind kind = StudioFieldKind::text;
    bool required = false;
    // Characters (grapheme clusters) kept when the request is built; never negative.
    int64_t maxLength = 0;
    StudioLocalizedText label;
    std::optional<StudioLocalizedText> placeholder;
    std::optional<std::vector<StudioFieldOption>> options;
    std::optional<std::string> defaultOption;
    std::optional<bool> allowsImport;

    bool operator==(const StudioTemplateField&) const = default;
};

// In the order the wizard offers them.
enum class StudioTone { professional, warm, humorous, energetic };
inline constexpr StudioTone kAllStudioTones[] = { StudioTone::professional, StudioTone::warm, StudioTone::humorous,
    StudioTone::energetic };
std::string_view rawValue(StudioTone tone);
std::optional<StudioTone> studioToneFromRawValue(std::string_view raw);

struct ScriptTemplate {
    std::string id;
    int64_t version = 0;
    std::string icon;
    StudioLocalizedText name;
    StudioLocalizedText tagline;
    // Empty: no duration choice, the target comes from the `original` field.
    std::vector<int64_t> durationPresets;
    int64_t defaultDuration = 0;
    StudioTone defaultTone = StudioTone::professional;
    std::vector<StudioTemplateField> fields;
    std::optional<bool> hidden;

    bool isShown() const { return !hidden.value_or(false); }
    const StudioTemplateField* field(std::string_view fieldId) const;
    bool operator==(const ScriptTemplate&) const = default;
};

struct TemplateCatalog {
    int64_t catalogVersion = 0;
    std::vector<ScriptTemplate> templates;

    const ScriptTemplate* find(std::string_view templateId) const;
    bool operator==(const TemplateCatalog&) const = default;
};

// The body of a generation request; every key is always written.
struct StudioRequest {
    std::string templateId;
    int64_t templateVersion = 0;
    std::string locale; // "zh" or "en"
    int64_t targetDurationSec = 0;
    StudioTone tone = StudioTone::professional;
    std::map<std::string, std::string> fields;
    bool regenerate = false;
    std::string effort; // "deep" or "fast"

    bool operator==(const StudioRequest&) const = default;
};

// Ids with a meaning of their own in the program.
inline constexpr std::string_view kRewriteTemplateId = "rewrite";
inline constexpr std::string_view kOriginalFieldId = "original";
// The length `original` is cut to when the rewrite template has no such field.
inline constexpr int64_t kOriginalFallbackMaxLength = 8000;

// The whole catalog, or nothing when any required key is missing or any type or enumeration
// text does not match: one bad template refuses them all. Unknown keys are ignored.
std::optional<TemplateCatalog> decodeCatalog(std::string_view json);
// The catalog in `file`; an empty one (version 0, no templates) when the file is missing,
// unreadable or does not decode.
TemplateCatalog loadCatalog(const std::filesystem::path& file);

// The request's `fields` map: for each field the template declares, in its order, the user's
// value trimmed of white space and line breaks, skipped when empty, cut to `maxLength`
// characters. Values under ids the template does not declare are dropped.
std::map<std::string, std::string> cleanedFields(const ScriptTemplate& templ,
    const std::map<std::string, std::string>& values);
// The required fields without an entry in `cleaned`, in template order.
std::vector<const StudioTemplateField*> missingRequiredFields(const ScriptTemplate& templ,
    const std::map<std::string, std::string>& cleaned);
// The target duration: the chosen one for a template with presets; otherwise from the spoken
// length of the raw `original` value at 160 (English) or 240 words a minute, within 30…1800 s.
int64_t targetDurationSeconds(const ScriptTemplate& templ, const std::map<std::string, std::string>& values,
    std::string_view locale, int64_t chosenSeconds);

StudioRequest buildRequest(const ScriptTemplate& templ, const std::map<std::string, std::string>& values,
    std::string locale, int64_t targetSeconds, StudioTone tone, bool regenerate, std::string effort);

// Compact JSON with all eight keys.
std::string encodeRequest(const StudioRequest& request);
// For symmetry (the program never reads a request): nothing when a key is missing or mistyped.
std::optional<StudioRequest> decodeRequest(std::string_view json);

} // namespace tavilo
