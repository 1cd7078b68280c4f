/*
 * Checks how the template catalog is decoded and loaded, and how typed fields become a studio
 * request. decodeCatalog gives nullopt as soon as any one template is damaged. loadCatalog turns
 * that result, a missing file or broken JSON into an empty catalog. The shipped Templates.json is
 * checked against what the studio relies on. Small templates built in code then drive
 * cleanedFields, missingRequiredFields, targetDurationSeconds and the request encoding.
 */
#include "TempDir.h"

#include "studio/StudioFormats.h"
#include "studio/TemplatesFile.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace tavilo;
using nlohmann::json;

namespace {

// A valid template that also carries unknown keys at template and field level, which decoding must
// skip; each damage case edits its own fresh copy.
json minimalTemplate()
{
    return json::parse(R"({
        "id": "talk", "version": 2, "icon": "mic", "name": {"zh": "演讲", "en": "Talk"},
        "tagline": {"zh": "讲清楚", "en": "Say it clearly"}, "durationPresets": [60, 120], "defaultDuration": 60,
        "defaultTone": "warm",
        "fields": [{"id": "topic", "kind": "text", "required": true, "maxLength": 3,
                    "label": {"zh": "主题", "en": "Topic"}, "unknownKey": [1, 2]}],
        "somethingNew": {"ignored": true}
    })");
}

// Wraps one template in a catalog of version 4 and dumps it, so the decoder is fed text just as it
// would be read from a file.
std::optional<TemplateCatalog> decodeWith(const json& templ)
{
    return decodeCatalog(json { { "catalogVersion", 4 }, { "templates", json::array({ templ }) } }.dump());
}

TEST(TemplateCatalog, DecodesAMinimalTemplateIgnoringUnknownKeys)
{
    const auto catalog = decodeWith(minimalTemplate());
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->catalogVersion, 4);
    ASSERT_EQ(catalog->templates.size(), 1u);
    const ScriptTemplate& t = catalog->templates[0];
    EXPECT_EQ(t.id, "talk");
    EXPECT_EQ(t.defaultTone, StudioTone::warm);
    EXPECT_EQ(t.durationPresets, (std::vector<int64_t> { 60, 120 }));
    // Without "hidden" the template is shown.
    EXPECT_EQ(t.hidden, std::nullopt);
    EXPECT_TRUE(t.isShown());
    ASSERT_EQ(t.fields.size(), 1u);
    EXPECT_EQ(t.fields[0].kind, StudioFieldKind::text);
    // Optional keys absent from the JSON stay nullopt instead of taking a default.
    EXPECT_EQ(t.fields[0].placeholder, std::nullopt);
    EXPECT_EQ(t.fields[0].allowsImport, std::nullopt);
}

struct Damage {
    const char* name;
    std::function<void(json&)> apply;
};

class CatalogDamage : public ::testing::TestWithParam<Damage> { };

TEST_P(CatalogDamage, EmptiesTheWholeCatalog)
{
    json damaged = minimalTemplate();
    GetParam().apply(damaged);
    // One good template beside the damaged one does not save it.
    const json catalog { { "catalogVersion", 4 }, { "templates", json::array({ minimalTemplate(), damaged }) } };
    EXPECT_EQ(decodeCatalog(catalog.dump()), std::nullopt);

    // The same text on disk goes through loadCatalog, which gives an empty catalog instead of
    // nullopt.
    TempDir dir;
    const auto file = dir.path() / "Templates.json";
    std::ofstream(file) << catalog.dump();
    EXPECT_EQ(loadCatalog(file), TemplateCatalog {});
}

// The edits cover a missing or null required key, a missing English text, a number given as text
// or with a fraction, an unknown tone or field kind, a number where a boolean belongs, a negative
// maxLength, an option with only an id, and an object where a list is expected.
INSTANTIATE_TEST_SUITE_P(Damages, CatalogDamage,
    ::testing::Values(Damage { "missingIcon", [](json& doc) { doc.erase("icon"); } },
        Damage { "nullIcon", [](json& doc) { doc["icon"] = nullptr; } },
        Damage { "missingEnglishName", [](json& doc) { doc["name"].erase("en"); } },
        Damage { "versionAsText", [](json& doc) { doc["version"] = "2"; } },
        Damage { "versionFractional", [](json& doc) { doc["version"] = 2.5; } },
        Damage { "unknownTone", [](json& doc) { doc["defaultTone"] = "sarcastic"; } },
        Damage { "unknownFieldKind", [](json& doc) { doc["fields"][0]["kind"] = "slider"; } },
        Damage { "requiredAsNumber", [](json& doc) { doc["fields"][0]["required"] = 1; } },
        Damage { "negativeMaxLength", [](json& doc) { doc["fields"][0]["maxLength"] = -1; } },
        Damage { "hiddenAsText", [](json& doc) { doc["hidden"] = "yes"; } },
        Damage { "optionWithoutLabel", [](json& doc) { doc["fields"][0]["options"] = json::array({ { { "id", "a" } } }); } },
        Damage { "presetAsText", [](json& doc) { doc["durationPresets"] = json::array({ "60" }); } },
        Damage { "fieldsNotAList", [](json& doc) { doc["fields"] = json::object(); } }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A missing file and truncated JSON both load as an empty catalog; a catalog without
// catalogVersion decodes to nullopt, and so does a run of 100000 open brackets.
TEST(TemplateCatalog, MissingOrBrokenFilesGiveAnEmptyCatalog)
{
    TempDir dir;
    EXPECT_EQ(loadCatalog(dir.path() / "absent.json"), TemplateCatalog {});
    std::ofstream(dir.path() / "broken.json") << "{\"catalogVersion\": 1, \"templates\": [";
    EXPECT_EQ(loadCatalog(dir.path() / "broken.json"), TemplateCatalog {});
    EXPECT_EQ(decodeCatalog(R"({"templates": []})"), std::nullopt);
    EXPECT_EQ(decodeCatalog(std::string(100000, '[')), std::nullopt);
}

TEST(TemplateCatalog, TheShippedCatalogDecodesWithEverythingTheStudioReliesOn)
{
    const TemplateCatalog catalog = loadCatalog(TAVILO_SOURCE_DIR "/resources/Templates.json");
    ASSERT_FALSE(catalog.templates.empty());
    EXPECT_GT(catalog.catalogVersion, 0);
    size_t shown = 0;
    std::set<std::string> ids;
    for (const ScriptTemplate& t : catalog.templates) {
        shown += t.isShown() ? 1 : 0;
        // Template ids must be unique across the catalog, and the zh and en texts of both name and
        // tagline must be non-empty.
        EXPECT_TRUE(ids.insert(t.id).second) << "duplicate template " << t.id;
        for (const StudioLocalizedText* text : { &t.name, &t.tagline }) {
            EXPECT_FALSE(text->zh.empty()) << t.id;
            EXPECT_FALSE(text->en.empty()) << t.id;
        }
        std::set<std::string> fieldIds;
        for (const StudioTemplateField& f : t.fields) {
            EXPECT_TRUE(fieldIds.insert(f.id).second) << t.id << ": duplicate field " << f.id;
            EXPECT_FALSE(f.label.zh.empty() || f.label.en.empty()) << t.id << "." << f.id;
            // A segmented field needs a non-empty option list and a default that is one of its
            // ids; the ASSERTs stop the test before an empty optional would be dereferenced.
            if (f.kind == StudioFieldKind::segmented) {
                ASSERT_TRUE(f.options && !f.options->empty()) << t.id << "." << f.id;
                ASSERT_TRUE(f.defaultOption) << t.id << "." << f.id;
                bool found = false;
                for (const StudioFieldOption& option : *f.options)
                    found = found || option.id == *f.defaultOption;
                EXPECT_TRUE(found) << t.id << "." << f.id << ": default option not among the options";
            }
        }
        // Templates without presets, such as rewrite, take their duration from the text, so only
        // the others need the default among their presets.
        if (!t.durationPresets.empty()) {
            EXPECT_NE(std::find(t.durationPresets.begin(), t.durationPresets.end(), t.defaultDuration), t.durationPresets.end())
                << t.id;
        }
    }
    EXPECT_GE(shown, 1u);
    for (const char* id : { "live-opening", "product-intro", "interview", "rewrite" })
        EXPECT_TRUE(catalog.find(id)) << id;

    const ScriptTemplate* rewrite = catalog.find(kRewriteTemplateId);
    ASSERT_TRUE(rewrite);
    EXPECT_TRUE(rewrite->durationPresets.empty());
    const StudioTemplateField* original = rewrite->field(kOriginalFieldId);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->allowsImport, true);
    EXPECT_EQ(original->kind, StudioFieldKind::multiline);
}

TEST(TemplateCatalog, IsFoundBesideTheProgramOrInItsShareFolder)
{
    // The first candidate sits beside the executable, and the second in a share folder under the
    // executable's parent folder, in that order.
    const auto candidates = templatesFileCandidates("/opt/tavilo/bin/tavilo");
    EXPECT_EQ(candidates,
        (std::vector<std::filesystem::path> { "/opt/tavilo/bin/Templates.json", "/opt/tavilo/share/tavilo/Templates.json" }));
}

// With the default single preset of 60, the duration comes from the choice; passing {} makes it
// come from the text instead.
ScriptTemplate templateWith(std::vector<StudioTemplateField> fields, std::vector<int64_t> presets = { 60 })
{
    ScriptTemplate t;
    t.id = "t";
    t.version = 9;
    t.durationPresets = std::move(presets);
    t.fields = std::move(fields);
    return t;
}

StudioTemplateField field(const char* id, int64_t maxLength, bool required = false)
{
    StudioTemplateField f;
    f.id = id;
    f.maxLength = maxLength;
    f.required = required;
    return f;
}

TEST(StudioRequestFields, TrimCutSkipEmptyAndDropUndeclared)
{
    // topic is trimmed to hello and cut to three characters, hel. notes holds only whitespace,
    // ending in an ideographic space, so it is dropped. emoji keeps two characters and loses the
    // x. absent was never typed and undeclared is not in the template, so neither appears.
    const ScriptTemplate t = templateWith({ field("topic", 3, true), field("notes", 10), field("emoji", 2), field("absent", 5) });
    const std::map<std::string, std::string> typed {
        { "topic", "  hello  " }, { "notes", " \n\t \u3000" }, { "emoji", "👍🏽e\u0301x" }, { "undeclared", "secret" } };
    const auto cleaned = cleanedFields(t, typed);
    // Characters are user-perceived ones: a thumb with its skin tone, an e with its accent.
    EXPECT_EQ(cleaned, (std::map<std::string, std::string> { { "topic", "hel" }, { "emoji", "👍🏽e\u0301" } }));
    EXPECT_TRUE(missingRequiredFields(t, cleaned).empty());

    // A value that is blank after trimming counts as not given, so the required topic is reported
    // missing.
    const auto blank = cleanedFields(t, { { "topic", "   " } });
    EXPECT_TRUE(blank.empty());
    const auto missing = missingRequiredFields(t, blank);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0]->id, "topic");
}

TEST(StudioRequestTarget, ComesFromTheChoiceOrFromTheOriginalText)
{
    const ScriptTemplate withPresets = templateWith({ field("original", 8000) });
    // With presets, the chosen 90 s wins however long the original text is.
    EXPECT_EQ(targetDurationSeconds(withPresets, { { "original", std::string(3000, 'a') } }, "zh", 90), 90);

    const ScriptTemplate rewrite = templateWith({ field("original", 8000) }, {});
    std::string chinese;
    for (int i = 0; i < 480; ++i)
        chinese += "字";
    std::string twentyWords;
    for (int i = 0; i < 20; ++i)
        twentyWords += "word ";
    std::string manyWords;
    for (int i = 0; i < 10000; ++i)
        manyWords += "word ";
    // Without presets the text sets the target: 480 Chinese characters at 240 a minute is 2
    // minutes, 120 s. Twenty words and an empty text both come out at 30, and 10000 English words
    // give 1800.
    EXPECT_EQ(targetDurationSeconds(rewrite, { { "original", chinese } }, "zh", 60), 120);
    EXPECT_EQ(targetDurationSeconds(rewrite, { { "original", twentyWords } }, "zh", 60), 30);
    EXPECT_EQ(targetDurationSeconds(rewrite, { { "original", manyWords } }, "en", 60), 1800);
    EXPECT_EQ(targetDurationSeconds(rewrite, {}, "en", 60), 30);
    // 124 words at 240 a minute is 31 s: kept; 120 words (30 s) is raised to 30 anyway.
    std::string words124;
    for (int i = 0; i < 124; ++i)
        words124 += "字";
    EXPECT_EQ(targetDurationSeconds(rewrite, { { "original", words124 } }, "zh", 60), 31);
    // Headings and material lines are not spoken.
    EXPECT_EQ(targetDurationSeconds(rewrite, { { "original", "# 标题 [1:00]\n" + chinese + "\n> " + chinese } }, "zh", 60), 120);
}

TEST(StudioRequestEncoding, WritesAllEightKeysAndReadsBack)
{
    const ScriptTemplate t = templateWith({ field("topic", 10) });
    // buildRequest takes the template, typed fields, locale, duration, tone, regenerate flag and
    // effort. With no fields it still writes an empty fields object, and the encoding has no line
    // break.
    const StudioRequest request = buildRequest(t, {}, "en", 60, StudioTone::humorous, false, "deep");
    const json encoded = json::parse(encodeRequest(request));
    EXPECT_EQ(encoded, json::parse(R"({"templateId":"t","templateVersion":9,"locale":"en","targetDurationSec":60,
        "tone":"humorous","fields":{},"regenerate":false,"effort":"deep"})"));
    EXPECT_EQ(encodeRequest(request).find('\n'), std::string::npos);

    const StudioRequest full = buildRequest(t, { { "topic", " 剪辑 " } }, "zh", 180, StudioTone::energetic, true, "fast");
    EXPECT_EQ(full.fields, (std::map<std::string, std::string> { { "topic", "剪辑" } }));
    // The built request has trimmed fields and survives encoding and decoding unchanged; a body
    // with only templateId does not decode.
    EXPECT_EQ(decodeRequest(encodeRequest(full)), full);
    EXPECT_EQ(decodeRequest(R"({"templateId":"t"})"), std::nullopt);
}

} // namespace
