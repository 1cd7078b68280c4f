// The template catalog and the request body as JSON from anywhere: decoding either gives a
// whole record or nothing, never a crash or an exception; what a decoded template builds is
// always within its own limits, and a decoded request reads back the same after encoding.
#include "FuzzCheck.h"

#include "base/GraphemeText.h"
#include "studio/StudioFormats.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

using namespace tavilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const auto catalog = decodeCatalog(input)) {
        TAVILO_FUZZ_CHECK(decodeCatalog(input) == catalog);
        for (const ScriptTemplate& templ : catalog->templates) {
            // Every field gets the input as its value, and one undeclared id too.
            std::map<std::string, std::string> values { { "\x01undeclared", "x" } };
            for (const StudioTemplateField& field : templ.fields) {
                TAVILO_FUZZ_CHECK(field.maxLength >= 0);
                values[field.id] = std::string(input.substr(0, 512));
            }
            const auto cleaned = cleanedFields(templ, values);
            TAVILO_FUZZ_CHECK(!cleaned.contains("\x01undeclared") || templ.field("\x01undeclared"));
            for (const auto& [id, value] : cleaned) {
                const StudioTemplateField* field = templ.field(id);
                TAVILO_FUZZ_CHECK(field);
                TAVILO_FUZZ_CHECK(!value.empty());
                TAVILO_FUZZ_CHECK(graphemeCount(value) <= static_cast<uint64_t>(field->maxLength));
            }
            for (const StudioTemplateField* missing : missingRequiredFields(templ, cleaned))
                TAVILO_FUZZ_CHECK(missing->required && !cleaned.contains(missing->id));
            const int64_t target = targetDurationSeconds(templ, values, "zh", 60);
            TAVILO_FUZZ_CHECK(!templ.durationPresets.empty() || (target >= 30 && target <= 1800));
            const StudioRequest request = buildRequest(templ, values, "en", target, templ.defaultTone, false, "deep");
            TAVILO_FUZZ_CHECK(decodeRequest(encodeRequest(request)).has_value());
        }
    }

    if (const auto request = decodeRequest(input)) {
        const auto again = decodeRequest(encodeRequest(*request));
        TAVILO_FUZZ_CHECK(again.has_value());
        TAVILO_FUZZ_CHECK(encodeRequest(*again) == encodeRequest(*request));
    }
    return 0;
}
