#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;
struct zip_source;

namespace tavilo {

// A ZIP archive opened for reading its entries into memory, never onto the disk. Every byte
// inflated counts against one budget for the whole archive; the sizes the archive declares
// are not trusted, so a small file that would inflate without end is cut off at the budget.
class ZipArchive {
public:
    // Together, the entries read from one archive may inflate to this many bytes.
    static constexpr size_t kDefaultInflationBudget = size_t { 64 } << 20;

    // Nothing when the file cannot be opened or is no ZIP archive.
    static std::unique_ptr<ZipArchive> open(const std::filesystem::path& file, size_t inflationBudget = kDefaultInflationBudget);
    // The archive held in `bytes`, which must outlive the returned object.
    static std::unique_ptr<ZipArchive> openBytes(std::string_view bytes, size_t inflationBudget = kDefaultInflationBudget);

    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Whether the archive has an entry of this name (compared without regard to case, as
    // package part names are).
    bool contains(std::string_view name) const;
    // The whole inflated entry; nothing when it is missing, encrypted or damaged (its checksum
    // does not match), or when reading it would take the archive past its budget. Once the
    // budget is spent every later read gives nothing.
    std::optional<std::string> read(std::string_view name);

    size_t inflatedBytes() const { return m_inflated; }
    bool budgetExceeded() const { return m_budgetExceeded; }

private:
    ZipArchive(zip* archive, size_t budget);

    zip* m_archive;
    size_t m_budget;
    size_t m_inflated = 0;
    bool m_budgetExceeded = false;
};

// A ZIP archive built in memory, entries in the order they are added.
class ZipBuilder {
public:
    enum class Compression { store, deflate };

    ZipBuilder();
    ~ZipBuilder();
    ZipBuilder(const ZipBuilder&) = delete;
    ZipBuilder& operator=(const ZipBuilder&) = delete;

    bool add(std::string_view name, std::string contents, Compression compression);
    // The archive's bytes; nothing when libzip failed at any step. The builder is spent.
    std::optional<std::string> finish();

private:
    zip_source* m_target = nullptr;
    zip* m_archive = nullptr;
    // libzip reads the contents only when the archive is finished.
    std::deque<std::string> m_contents;
    bool m_failed = false;
};

} // namespace tavilo
