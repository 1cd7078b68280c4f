/*
 * Looks for the shipped Templates.json beside the running executable, then in ../share/tavilo, and
 * loads the first regular file found.
 */
#include "studio/TemplatesFile.h"

#include "base/AppPaths.h"

namespace tavilo {

namespace {

constexpr const char* kTemplatesFileName = "Templates.json";

} // namespace

std::vector<std::filesystem::path> templatesFileCandidates(const std::filesystem::path& executable)
{
    const std::filesystem::path folder = executable.parent_path();
    // For /opt/t/bin/tavilo this gives /opt/t/bin/Templates.json, then
    // /opt/t/share/tavilo/Templates.json.
    return { folder / kTemplatesFileName, folder.parent_path() / "share" / "tavilo" / kTemplatesFileName };
}

TemplateCatalog loadShippedCatalog()
{
    const std::filesystem::path executable = runningExecutable();
    if (executable.empty())
        return {};
    for (const std::filesystem::path& candidate : templatesFileCandidates(executable)) {
        // The error_code overload makes a path that cannot be examined count as missing instead of
        // throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return loadCatalog(candidate);
    }
    return {};
}

} // namespace tavilo
