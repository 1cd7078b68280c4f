#include "documents/DocumentFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavilo {

ScriptFileIOError documentTooLarge(const std::filesystem::path& file)
{
    return ScriptFileIOError { ScriptFileIOError::Kind::system, {},
        "the file is larger than " + std::to_string(kMaxDocumentBytes / (1024 * 1024)) + " MB: " + file.string() };
}

ScriptFileIOError systemFailure(int errorNumber, const std::filesystem::path& path)
{
    return ScriptFileIOError { ScriptFileIOError::Kind::system, {}, std::string(std::strerror(errorNumber)) + ": " + path.string() };
}

namespace {

struct OpenDocument {
    int fd = -1;
    struct stat info {};
    std::optional<ScriptFileIOError> error;

    explicit OpenDocument(const std::filesystem::path& file)
    {
        // Not blocking: a named pipe must not hang the import waiting for a writer.
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            error = systemFailure(errno, file);
        else if (::fstat(fd, &info) != 0)
            error = systemFailure(errno, file);
        else if (S_ISDIR(info.st_mode))
            error = systemFailure(EISDIR, file);
        else if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > kMaxDocumentBytes)
            error = documentTooLarge(file);
    }
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;
    ~OpenDocument()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::optional<ScriptFileIOError> checkDocumentFile(const std::filesystem::path& file)
{
    return OpenDocument(file).error;
}

std::variant<std::string, ScriptFileIOError> readDocumentBytes(const std::filesystem::path& file)
{
    const OpenDocument document(file);
    if (document.error)
        return *document.error;
    const int fd = document.fd;
    const struct stat& info = document.info;

    std::string bytes;
    if (S_ISREG(info.st_mode))
        bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                break; // a pipe or device with nothing to give now
            return systemFailure(errno, file);
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > kMaxDocumentBytes)
            return documentTooLarge(file);
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

} // namespace tavilo
