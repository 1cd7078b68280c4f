/*
 * Reads ZIP entries into memory and builds ZIP archives in memory, both through libzip. A
 * ZipArchive counts every inflated byte of every read against one budget per archive and sets a
 * lasting flag once the total passes it. A ZipBuilder adds entries whose contents it keeps alive
 * until finish closes the archive into an in-memory buffer and copies the bytes out. After a
 * successful finish the builder refuses further use.
 */
#include "ZipArchive.h"

#include <zip.h>

#include <algorithm>

namespace tavilo {

namespace {

// Inflated in pieces of this size, so the count stops a bomb within one piece of the budget.
constexpr size_t kReadChunk = 64 * 1024;

} // namespace

ZipArchive::ZipArchive(zip* archive, size_t budget)
    : m_archive(archive)
    , m_budget(budget)
{
}

ZipArchive::~ZipArchive()
{
    // Opened read-only, so discarding writes nothing back.
    zip_discard(m_archive);
}

std::unique_ptr<ZipArchive> ZipArchive::open(const std::filesystem::path& file, size_t inflationBudget)
{
    int error = 0;
    // The libzip error code is not passed on: any failure simply gives no archive.
    zip* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return nullptr;
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive, inflationBudget));
}

std::unique_ptr<ZipArchive> ZipArchive::openBytes(std::string_view bytes, size_t inflationBudget)
{
    zip_error_t error;
    zip_error_init(&error);
    // A freep of 0 means the source does not own the bytes, so the caller's bytes must outlive the
    // archive.
    zip_source* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        // On failure zip_open_from_source leaves the source with the caller, so it is freed here;
        // on success the archive owns it.
        zip_source_free(source);
        return nullptr;
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive, inflationBudget));
}

bool ZipArchive::contains(std::string_view name) const
{
    return zip_name_locate(m_archive, std::string(name).c_str(), ZIP_FL_NOCASE) >= 0;
}

std::optional<std::string> ZipArchive::read(std::string_view name)
{
    if (m_budgetExceeded)
        return std::nullopt;
    // ZIP_FL_NOCASE lets "Word/Document.xml" find an entry stored as "word/document.xml".
    const zip_int64_t index = zip_name_locate(m_archive, std::string(name).c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(m_archive, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return std::nullopt;

    std::string contents;
    // The declared size only sizes the first allocation, never beyond what the budget allows.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
        contents.reserve(static_cast<size_t>(std::min<zip_uint64_t>(stat.size, m_budget - m_inflated)));

    bool ok = true;
    std::string chunk(kReadChunk, '\0');
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
        if (n <= 0) {
            // A negative count is a read error and fails the entry; zero is its end.
            ok = n == 0;
            break;
        }
        m_inflated += static_cast<size_t>(n);
        // The pieces already read stay counted even though this read fails, so one bomb spends the
        // budget for every later read.
        if (m_inflated > m_budget) {
            m_budgetExceeded = true;
            ok = false;
            break;
        }
        // Grown by hand so the buffer never takes more than the budget, whatever was declared.
        const size_t needed = contents.size() + static_cast<size_t>(n);
        if (needed > contents.capacity())
            contents.reserve(std::min(std::max(contents.capacity() * 2, needed), m_budget));
        contents.append(chunk.data(), static_cast<size_t>(n));
    }
    // Closing reports a checksum mismatch found at the end of the entry.
    if (zip_fclose(file) != 0)
        ok = false;
    if (!ok)
        return std::nullopt;
    return contents;
}

ZipBuilder::ZipBuilder()
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable buffer source that zip_close fills with the finished archive.
    m_target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (m_target) {
        // Kept past zip_close, which writes the archive into it.
        zip_source_keep(m_target);
        m_archive = zip_open_from_source(m_target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    }
    zip_error_fini(&error);
    m_failed = !m_archive;
}

ZipBuilder::~ZipBuilder()
{
    if (m_archive)
        zip_discard(m_archive);
    if (m_target)
        zip_source_free(m_target);
}

bool ZipBuilder::add(std::string_view name, std::string contents, Compression compression)
{
    if (m_failed)
        return false;
    // A deque keeps earlier strings in place as more are added, so each buffer source can point
    // into its string until zip_close reads it.
    const std::string& stored = m_contents.emplace_back(std::move(contents));
    zip_source* source = zip_source_buffer(m_archive, stored.data(), stored.size(), 0);
    if (!source) {
        m_failed = true;
        return false;
    }
    const zip_int64_t index = zip_file_add(m_archive, std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // When zip_file_add fails, the source still belongs to the caller, so it is freed here.
        zip_source_free(source);
        m_failed = true;
        return false;
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    const zip_int32_t method = compression == Compression::store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    // Any failure marks the builder failed, so every later add and finish gives nothing.
    if (zip_set_file_compression(m_archive, entry, method, 0) != 0) {
        m_failed = true;
        return false;
    }
    return true;
}

std::optional<std::string> ZipBuilder::finish()
{
    if (m_failed)
        return std::nullopt;
    const int closed = zip_close(m_archive);
    if (closed != 0)
        return std::nullopt;
    // zip_close has freed the archive, and clearing the pointer keeps the destructor from
    // discarding it a second time.
    m_archive = nullptr;

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The target source now holds the archive bytes and is opened to be read back from its start.
    if (zip_source_stat(m_target, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(m_target) != 0)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        const zip_int64_t n = zip_source_read(m_target, bytes.data() + filled, bytes.size() - filled);
        if (n <= 0)
            break;
        filled += static_cast<size_t>(n);
    }
    zip_source_close(m_target);
    if (filled != bytes.size())
        return std::nullopt;
    // Spent: a second finish or a later add gives nothing.
    m_failed = true;
    return bytes;
}

} // namespace tavilo
