#include "studio/TemplatesFile.h"

namespace tavilo {

namespace {

constexpr const char* kTemplatesFileName = "Templates.json";

} // namespace

std::vector<std::filesystem::path> templatesFileCandidates(const std::filesystem::path& executable)
{
    const std::filesystem::path folder = executable.parent_path();
    return { folder / kTemplatesFileName, folder.parent_path() / "share" / "tavilo" / kTemplatesFileName };
}

std::filesystem::path runningExecutable()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path {} : self;
}

TemplateCatalog loadShippedCatalog()
{
    const std::filesystem::path executable = runningExecutable();
    if (executable.empty())
        return {};
    for (const std::filesystem::path& candidate : templatesFileCandidates(executable)) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return loadCatalog(candidate);
    }
    return {};
}

} // namespace tavilo
