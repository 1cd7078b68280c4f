/*
 * Provides durable file handling for stores. Whole files are replaced atomically through a
 * temporary file, fsync and rename, and whole files are read with an optional size cap. It also
 * looks after the files kept beside a store: copies moved aside as unreadable, the ".bak" name and
 * temporaries left behind by interrupted writes. A process-wide fault hook is consulted before the
 * open, create, write, sync and rename steps, so tests can make any of them fail with a chosen
 * errno. Failures come back as FileError values holding a message and the errno, not as
 * exceptions.
 */
#include "DurableFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <tuple>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavilo {

namespace fs = std::filesystem;

namespace {

// Builds a message such as "cannot write /x/p.json: No space left on device" and keeps the errno
// for callers that branch on it.
FileError systemError(const std::string& what, const fs::path& path, int code)
{
    return FileError { what + " " + path.string() + ": " + std::strerror(code), code };
}

// Loops because write may accept fewer bytes than asked. EINTR retries the same remainder; any
// other error returns false with errno still set for the caller.
bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The hook is a function-local static, so it exists on first use. No lock guards it, which is why
// it must be set before other threads use files.
FileFaultHook& faultHook()
{
    static FileFaultHook hook;
    return hook;
}

// The errno the fault seam asks for at this step, or 0.
int injectedFault(FileStep step, const fs::path& target)
{
    const FileFaultHook& hook = faultHook();
    return hook ? hook(step, target) : 0;
}

} // namespace

void setFileFaultHookForTesting(FileFaultHook hook) { faultHook() = std::move(hook); }

std::optional<FileError> writeFileAtomically(const fs::path& path, std::string_view contents, fs::perms mode)
{
    // A bare name such as "p.json" has an empty parent, so the current folder is used.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return systemError("cannot create folder", folder, ec.value());

    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "." + std::string here.
    std::string name(".");
    // For example, "p.json" becomes ".p.json.tmp-XXXXXX". Keeping the temporary file in the same
    // folder keeps the later rename within one filesystem.
    name.append(path.filename().string()).append(".tmp-XXXXXX");
    std::string pattern = (folder / name).string();
    // The injected fault is checked before mkstemp, so there is no temporary file yet to clean up.
    if (const int code = injectedFault(FileStep::create, path))
        return systemError("cannot create temporary file in", folder, code);
    // mkstemp rewrites the six X's inside pattern in place, which is why pattern is read back
    // afterwards as the temporary path.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return systemError("cannot create temporary file in", folder, errno);
    const fs::path temporary = pattern;

    // Errors name the file being saved, which is what the user knows, not the temporary one.
    auto fail = [&](const std::string& what, int injected = 0) {
        // errno is read before close and unlink, since either call may change it.
        const int code = injected ? injected : errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return systemError(what, path, code);
    };

    // mkstemp creates the file readable and writable by the owner only; the requested mode is
    // applied before any contents are written.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        return fail("cannot set the mode of");
    if (const int code = injectedFault(FileStep::write, path))
        return fail("cannot write", code);
    if (!writeAll(fd, contents))
        return fail("cannot write");
    if (const int code = injectedFault(FileStep::sync, path))
        return fail("cannot sync", code);
    // Syncing before the rename means the name never points at data that is not yet on disk.
    if (::fsync(fd) != 0)
        return fail("cannot sync");
    // close can report a deferred write error. The descriptor is already closed here, so fail is
    // not used.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return systemError("cannot write", path, code);
    }
    const int renameFault = injectedFault(FileStep::rename, path);
    // The rename replaces the old file in one step. If it fails, the old file stays as it was and
    // the temporary file is removed.
    if (renameFault || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = renameFault ? renameFault : errno;
        ::unlink(temporary.c_str());
        return systemError("cannot replace", path, code);
    }
    // Without syncing the folder the rename itself may not survive a power cut.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened does not fail the save. Only a failed folder fsync is
    // reported, and by then the file has already been replaced.
    if (dirFd >= 0) {
        const int rc = ::fsync(dirFd);
        const int code = errno;
        ::close(dirFd);
        if (rc != 0)
            return systemError("cannot sync folder", folder, code);
    }
    return std::nullopt;
}

ReadResult readWholeFile(const fs::path& path, std::optional<std::uintmax_t> maxBytes)
{
    ReadResult result;
    // An injected errno stands in for open's own. ENOENT yields missing with no error set; any
    // other code yields failed.
    const int injected = injectedFault(FileStep::open, path);
    const int fd = injected ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int code = injected ? injected : errno;
        result.status = code == ENOENT ? ReadStatus::missing : ReadStatus::failed;
        if (code != ENOENT)
            result.error = systemError("cannot open", path, code);
        return result;
    }
    auto fail = [&](ReadStatus status, const char* what, int code) {
        ::close(fd);
        result.status = status;
        result.contents.clear();
        result.error = systemError(what, path, code);
        return result;
    };
    // The size from fstat is checked first, so an oversized file is refused without reading any of
    // it.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(ReadStatus::failed, "cannot read", errno);
    // Opening a directory read-only succeeds, so a directory is refused here with EISDIR.
    if (S_ISDIR(st.st_mode))
        return fail(ReadStatus::failed, "cannot read", EISDIR);
    const auto tooLong = [&](std::uintmax_t size) { return maxBytes && size > *maxBytes; };
    if (tooLong(static_cast<std::uintmax_t>(st.st_size)))
        return fail(ReadStatus::tooLarge, "too large:", EFBIG);
    if (st.st_size > 0)
        result.contents.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(ReadStatus::failed, "cannot read", errno);
        }
        if (n == 0)
            break;
        result.contents.append(buffer, static_cast<size_t>(n));
        // Checked after every chunk too, because the file may grow past its fstat size while being
        // read. For example, with maxBytes 100, reaching 150 bytes gives tooLarge and the contents
        // are cleared.
        if (tooLong(result.contents.size()))
            return fail(ReadStatus::tooLarge, "too large:", EFBIG);
    }
    ::close(fd);
    result.status = ReadStatus::ok;
    return result;
}

std::optional<fs::path> moveAsideUnreadable(const fs::path& path, const std::string& utcStamp)
{
    // Tries "<name>.unreadable-<stamp>" first, then adds "-2", "-3" and so on until the name is
    // free. If the rename fails, the file stays where it was.
    fs::path target = path;
    target += ".unreadable-" + utcStamp;
    // Never overwrite an earlier copy kept aside in the same second.
    for (int n = 2; fs::exists(target); ++n) {
        target = path;
        target += ".unreadable-" + utcStamp + "-" + std::to_string(n);
    }
    if (::rename(path.c_str(), target.c_str()) != 0)
        return std::nullopt;
    return target;
}

std::vector<fs::path> keptAsideFiles(const fs::path& path)
{
    // Each kept file is split into its stamp and a copy number; a name without a suffix counts as
    // number 1.
    struct Kept {
        std::string stamp;
        long number = 1;
        fs::path path;
    };
    std::vector<Kept> found;
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string prefix = path.filename().string() + ".unreadable-";
    std::error_code ec;
    // With the error_code form, a folder that cannot be listed gives an empty list rather than an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        // "<stamp>" or "<stamp>-<n>" for a second file in the same second.
        std::string rest = name.substr(prefix.size());
        Kept kept { rest, 1, entry.path() };
        if (const auto dash = rest.find('-'); dash != std::string::npos) {
            kept.stamp = rest.substr(0, dash);
            kept.number = std::strtol(rest.c_str() + dash + 1, nullptr, 10);
        }
        found.push_back(std::move(kept));
    }
    // Sorts by stamp, compared as text, and then by number, descending. Within one stamp, "-3"
    // comes before "-2", which comes before the plain name.
    std::sort(found.begin(), found.end(), [](const Kept& a, const Kept& b) {
        return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number);
    });
    std::vector<fs::path> paths;
    for (auto& kept : found)
        paths.push_back(std::move(kept.path));
    return paths;
}

std::vector<fs::path> pruneKeptAside(const fs::path& path, size_t keep)
{
    std::vector<fs::path> kept = keptAsideFiles(path);
    // The end of the list holds the oldest files, so removal works from the oldest towards the
    // newest.
    while (kept.size() > keep) {
        std::error_code ec;
        fs::remove(kept.back(), ec);
        if (ec)
            break; // what cannot be removed is still there and still named
        kept.pop_back();
    }
    return kept;
}

fs::path lastGoodCopyPath(const fs::path& path)
{
    fs::path copy = path;
    copy += ".bak";
    return copy;
}

std::optional<Date> modificationDate(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Seconds and nanoseconds are combined into one fractional number of seconds.
    return Date::fromUnixSeconds(static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
}

std::vector<fs::path> removeLeftoverTemporaryFiles(const fs::path& path)
{
    std::vector<fs::path> removed;
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // Appended, not "." + text: GCC 12 warns falsely (-Wrestrict) about the latter.
    std::string prefix(".");
    prefix.append(path.filename().string()).append(".tmp-");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // mkstemp's six characters follow the prefix.
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
            continue;
        std::error_code kind;
        // is_regular_file follows symlinks, so the is_symlink check keeps a link that points to a
        // regular file from being removed.
        if (!entry.is_regular_file(kind) || entry.is_symlink(kind))
            continue;
        // Removal failures are skipped silently; only files actually removed are returned.
        if (fs::remove(entry.path(), kind))
            removed.push_back(entry.path());
    }
    return removed;
}

} // namespace tavilo
