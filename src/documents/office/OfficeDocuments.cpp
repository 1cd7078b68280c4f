#include "OfficeDocuments.h"

#include "DocxReader.h"
#include "OdtReader.h"
#include "ZipArchive.h"

#include <fstream>

namespace tavilo {

namespace {

constexpr size_t kMaxWordXmlBytes = ZipArchive::kDefaultInflationBudget;

// Only a regular file is opened: opening a named pipe would wait for a writer.
bool isRegularFile(const std::filesystem::path& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

std::optional<std::string> packageText(ZipArchive& package, std::string_view extension)
{
    // Each kind's reader finds nothing in the other kind's package, so both are tried; the
    // extension only saves the first attempt for a file named right.
    const bool odtFirst = extension.size() == 3 && (extension[0] | 0x20) == 'o' && (extension[1] | 0x20) == 'd'
        && (extension[2] | 0x20) == 't';
    auto text = odtFirst ? odtText(package) : docxText(package);
    if (text || package.budgetExceeded())
        return text;
    return odtFirst ? docxText(package) : odtText(package);
}

} // namespace

std::optional<std::string> readOfficeDocument(const std::filesystem::path& file, std::string_view extension)
{
    if (!isRegularFile(file))
        return std::nullopt;
    const auto package = ZipArchive::open(file);
    if (!package)
        return std::nullopt;
    return packageText(*package, extension);
}

std::optional<std::string> readOfficeDocumentBytes(std::string_view bytes, std::string_view extension)
{
    const auto package = ZipArchive::openBytes(bytes);
    if (!package)
        return std::nullopt;
    return packageText(*package, extension);
}

std::optional<std::string> readWordprocessingML(const std::filesystem::path& file)
{
    if (!isRegularFile(file))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string xml;
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        xml.append(buffer, static_cast<size_t>(in.gcount()));
        if (xml.size() > kMaxWordXmlBytes)
            return std::nullopt;
    }
    if (in.bad())
        return std::nullopt;
    return wordprocessingMLText(std::move(xml));
}

} // namespace tavilo
