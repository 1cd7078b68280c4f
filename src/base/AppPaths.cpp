/*
 * Works out the folders the application keeps its files in, following the XDG base-directory
 * rules. The environment is read through a getenv-like function, so tests can pass their own
 * lookup. fromLookup takes each folder from its XDG variable when that holds an absolute path,
 * otherwise from HOME plus the standard fallback, then appends the application folder. underRoot
 * puts all four folders under one given root instead.
 */
#include "AppPaths.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tavilo {

namespace {
constexpr const char* kAppFolder = "Tavilo";

// Takes the variable's value only when it is set, not empty and absolute; otherwise home joined
// with the fallback. For example, with XDG_CONFIG_HOME unset and HOME "/home/a", the result is
// "/home/a/.config".
std::filesystem::path xdgDir(const std::function<const char*(const char*)>& getenv, const char* variable,
    const std::filesystem::path& home, const char* fallback)
{
    // The XDG rules say a relative path in these variables is invalid and must be ignored.
    if (const char* value = getenv(variable); value && *value && value[0] == '/')
        return value;
    return home / fallback;
}
} // namespace

AppPaths AppPaths::fromLookup(const std::function<const char*(const char*)>& getenv)
{
    const char* homeValue = getenv("HOME");
    // An unset or empty HOME falls back to /tmp, so every derived path stays absolute.
    const std::filesystem::path home = homeValue && *homeValue ? homeValue : "/tmp";
    AppPaths paths;
    paths.configDir = xdgDir(getenv, "XDG_CONFIG_HOME", home, ".config") / kAppFolder;
    paths.dataDir = xdgDir(getenv, "XDG_DATA_HOME", home, ".local/share") / kAppFolder;
    paths.stateDir = xdgDir(getenv, "XDG_STATE_HOME", home, ".local/state") / kAppFolder;
    // The runtime folder is per user and login; without one, a private folder in /tmp.
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        paths.runtimeDir = std::filesystem::path(runtime) / kAppFolder;
    else
        paths.runtimeDir = "/tmp/" + std::string(kAppFolder) + "-" + std::to_string(::getuid());
    return paths;
}

AppPaths AppPaths::fromEnvironment()
{
    // std::getenv returns null for an unset variable, which xdgDir and fromLookup both treat as
    // missing.
    return fromLookup([](const char* name) { return std::getenv(name); });
}

AppPaths AppPaths::underRoot(const std::filesystem::path& root)
{
    // The order follows the field order of AppPaths: config, data, state, runtime.
    return AppPaths { root / "config" / kAppFolder, root / "data" / kAppFolder, root / "state" / kAppFolder,
        root / "runtime" / kAppFolder };
}

std::filesystem::path runningExecutable()
{
    std::error_code error;
    // The error_code overload does not throw; where the link cannot be read, the caller gets an
    // empty path.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path {} : self;
}

} // namespace tavilo
