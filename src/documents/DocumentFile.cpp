/*
 * Reads, checks and writes document files on disk. OpenDocument opens a file and, before anything
 * is read, records the first error from opening, stat, a folder or the size limit;
 * checkDocumentFile and readDocumentBytes both start from it, so they report the same errors.
 * readDocumentBytes then reads in fixed chunks and enforces the limit again as it reads.
 * startsLikeWordProcessorDocument looks only at the first few bytes, and writeExportedFile turns
 * the atomic writer's FileError into a ScriptFileIOError.
 */
#include "documents/DocumentFile.h"

#include "base/DurableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavilo {

ScriptFileIOError documentTooLarge(const std::filesystem::path& file)
{
    // The limit is shown in whole megabytes: 200 * 1024 * 1024 / (1024 * 1024) gives "larger than
    // 200 MB".
    return ScriptFileIOError { ScriptFileIOError::Kind::system, {},
        "the file is larger than " + std::to_string(kMaxDocumentBytes / (1024 * 1024)) + " MB: " + file.string() };
}

ScriptFileIOError systemFailure(int errorNumber, const std::filesystem::path& path)
{
    return ScriptFileIOError { ScriptFileIOError::Kind::system, {}, std::string(std::strerror(errorNumber)) + ": " + path.string() };
}

namespace {

// Owns the descriptor, closing it when the object goes. Copying is deleted so that no copy can
// close the same descriptor twice.
struct OpenDocument {
    int fd = -1;
    struct stat info {};
    std::optional<ScriptFileIOError> error;

    explicit OpenDocument(const std::filesystem::path& file)
    {
        // Not blocking: a named pipe must not hang the import waiting for a writer.
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        // Only a regular file's st_size is trusted for the early size check; a pipe or device
        // reports no real size and is limited while it is read.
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

// A FileError with code 0 carries its own message, which is used unchanged; any other code is
// described by strerror, followed by the destination path.
std::optional<ScriptFileIOError> fromFileError(const std::optional<FileError>& error, const std::filesystem::path& destination)
{
    if (!error)
        return std::nullopt;
    if (error->code == 0)
        return ScriptFileIOError { ScriptFileIOError::Kind::system, {}, error->message };
    return systemFailure(error->code, destination);
}

// A new file is readable by everyone, as editors make documents; a replaced one keeps its mode.
std::filesystem::perms exportedFileMode(const std::filesystem::path& destination)
{
    // A missing destination sets ec and falls through to the mode for a new file. Masking with
    // perms::all keeps only the permission bits of a file being replaced.
    std::error_code ec;
    const auto status = std::filesystem::status(destination, ec);
    if (!ec && std::filesystem::is_regular_file(status))
        return status.permissions() & std::filesystem::perms::all;
    // Owner read and write; group and others read only.
    return std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
}

} // namespace

std::optional<ScriptFileIOError> checkDocumentFile(const std::filesystem::path& file)
{
    // The file is opened and closed again at once, so only the error is kept.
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
    // Reserving st_size avoids regrowing the buffer for a regular file; other files grow as they
    // are read.
    if (S_ISREG(info.st_mode))
        bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The descriptor is non-blocking, so an empty pipe gives EAGAIN; the bytes read so far
            // are returned.
            if (errno == EAGAIN)
                break; // a pipe or device with nothing to give now
            return systemFailure(errno, file);
        }
        if (n == 0)
            break;
        // Checked before appending, so the text never passes the limit. A file of exactly
        // kMaxDocumentBytes is read; one more byte refuses it, even if the file grew after the
        // fstat check.
        if (bytes.size() + static_cast<size_t>(n) > kMaxDocumentBytes)
            return documentTooLarge(file);
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

std::optional<ScriptFileIOError> writeExportedFile(const std::filesystem::path& destination, std::string_view contents)
{
    return fromFileError(writeFileAtomically(destination, contents, exportedFileMode(destination)), destination);
}

bool startsLikeWordProcessorDocument(const std::filesystem::path& file)
{
    // The leading dot is dropped and ASCII letters are lowered, so "Report.DOCX" compares as
    // "docx".
    std::string extension = file.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::string head(8, '\0');
    // Opened without O_NONBLOCK, unlike OpenDocument.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::read(fd, head.data(), head.size());
    ::close(fd);
    if (got <= 0)
        return false;
    // A file shorter than eight bytes keeps only what was read, so each starts_with compares real
    // bytes, not the padding.
    head.resize(static_cast<size_t>(got));
    const bool zip = head.starts_with("PK\x03\x04");
    // These three extensions accept only a ZIP package. Any other extension, including none,
    // accepts any of the signatures below.
    if (extension == "docx" || extension == "odt" || extension == "pages")
        return zip;
    const bool ole = head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    // Files named .doc are often RTF or Word's XML in disguise, and now and then a DOCX.
    return ole || zip || head.starts_with("{\\rtf") || head.starts_with("<?xml") || head.starts_with("\xEF\xBB\xBF<");
}

} // namespace tavilo
