// The preferences file and the recovery files are read at every launch. Any bytes must load as
// a document or be refused whole; a loaded document is written back no larger than a small
// multiple of what was read (escapes and replaced bytes), and reads back as itself.
#include "FuzzCheck.h"

#include "base/PreferencesStore.h"
#include "base/StoreFile.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace tavilo;

namespace {

const std::filesystem::path& scratchFile()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path()
            / ("tavilo-fuzz-preferences-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        return folder / "preferences.json";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto recovery = StoreFile::decodeRecovery(text)) {
        const auto again = StoreFile::decodeRecovery(StoreFile::encodeRecovery(*recovery));
        TAVILO_FUZZ_CHECK(again && again->contents.size() >= recovery->contents.size());
    }
    const bool decodes = PreferencesStore::decodes(text);
    const std::filesystem::path& file = scratchFile();
    std::error_code ignored;
    std::filesystem::remove_all(file.parent_path(), ignored);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));

    PreferencesStore store(file, nullptr);
    const StoreHealth& health = store.health().get();
    TAVILO_FUZZ_CHECK(decodes == (health.condition == StoreCondition::ok));
    if (!decodes) {
        // Refused whole, and kept aside untouched.
        TAVILO_FUZZ_CHECK(health.keptAside.size() == 1);
        return 0;
    }
    const std::string written = store.serialized();
    TAVILO_FUZZ_CHECK(written.size() <= 6 * size + 16);
    TAVILO_FUZZ_CHECK(PreferencesStore::decodes(written));
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(written.data(), static_cast<std::streamsize>(written.size()));
    PreferencesStore reread(file, nullptr);
    TAVILO_FUZZ_CHECK(reread.serialized() == written);
    return 0;
}
