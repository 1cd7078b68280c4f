#pragma once

#include "studio/StudioFormats.h"

#include <filesystem>
#include <vector>

namespace tavilo {

// The places Templates.json is looked for, in order, for the program at `executable`: beside
// it (a build tree), then in ../share/tavilo beside its folder (an installed copy).
std::vector<std::filesystem::path> templatesFileCandidates(const std::filesystem::path& executable);

// The catalog shipped with the running program: the first candidate file that exists, loaded;
// an empty catalog when there is none or it does not decode.
TemplateCatalog loadShippedCatalog();

} // namespace tavilo
