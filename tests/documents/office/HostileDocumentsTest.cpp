// Files made to hurt a reader: each gives nothing, quickly and without taking much memory,
// and nothing outside the document is read.
#include "documents/office/OfficeDocuments.h"
#include "documents/office/ZipArchive.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>

using namespace tavilo;
namespace fs = std::filesystem;

namespace {

// Wall-clock limit for one read, taken with steady_clock around the whole reader call, so the
// memory probe's own reads of /proc count toward it too.
constexpr auto kTimeLimit = std::chrono::seconds(2);
// The limit is 200 MiB written in KiB, the unit /proc/self/status uses. It bounds how far the peak
// rises during the read, not the process's total size.
constexpr long kMemoryLimitKiB = 200 * 1024;

// The Word namespace declaration is shared by the DOCX payloads and by the decoy file written
// beside each document, so the decoy is a well-formed Word body that would give "OUTSIDE" if any
// reader got to it.
const std::string kWordNamespace = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// Returns the number after a field name in /proc/self/status; for example "VmRSS:     5120 kB"
// gives 5120, because std::stol skips the blanks and stops at " kB". Gives -1 when no line starts
// with the field, which includes a status file that could not be opened.
long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The field name carries its colon, so "VmRSS:" matches only that field and not a longer
        // name beginning the same way.
        if (line.starts_with(field))
            return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

// How much the resident memory rose above where it was while `work` ran: the kernel's peak is
// reset first, so whatever the test did before does not count.
long peakRiseKiB(const std::function<void()>& work)
{
    {
        // On Linux, writing 5 to clear_refs sets the peak resident size (VmHWM) back to the
        // current resident size. The inner scope closes the stream, so the write has been made
        // before VmRSS is read.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const long before = statusKiB("VmRSS:");
    work();
    // Both readings are in KiB, and the peak minus the starting resident size is the growth while
    // work ran: 40000 before and a peak of 90000 give 50000.
    return statusKiB("VmHWM:") - before;
}

// Builds a ZIP in memory with every entry deflated. Failures are recorded as non-fatal test
// failures and an empty string is returned, so the case still runs and the reader sees an empty
// file.
std::string package(std::initializer_list<std::pair<const char*, std::string>> entries)
{
    ZipBuilder zip;
    for (const auto& [name, contents] : entries)
        EXPECT_TRUE(zip.add(name, contents, ZipBuilder::Compression::deflate));
    auto bytes = zip.finish();
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or("");
}

std::string docxWithDocument(std::string documentXml)
{
    return package({ { "word/document.xml", std::move(documentXml) } });
}

std::string odtWithContent(std::string contentXml)
{
    // The mimetype entry comes first and names the text document type; content.xml is the only
    // other part.
    return package({ { "mimetype", "application/vnd.oasis.opendocument.text" }, { "content.xml", std::move(contentXml) } });
}

// "Billion laughs": ten entities of ten times the one before would expand to 10^9 "lol"s.
std::string laughs(const std::string& root, const std::string& body)
{
    // lol0 is "lol" and each later entity is ten references to the one before, so lol9 stands for
    // 10^9 copies, about 3 GB of text. The body is appended after the DOCTYPE and has to use
    // &lol9; to set it off.
    std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        xml += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            xml += "&lol" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    return xml + "]>" + body;
}

// The fixed seed gives each case the same bytes on every run. Each char keeps only the low 8 bits
// of a 32-bit draw.
std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// One hostile case. make runs inside the test, so a large payload is built only for the case being
// run, and name gives the test its name.
struct Hostile {
    const char* name;
    const char* extension; // how the file is named and which reader takes it
    std::function<std::string()> make;
};

// Lets googletest print a case by its name instead of dumping the bytes of the struct.
void PrintTo(const Hostile& hostile, std::ostream* out)
{
    *out << hostile.name;
}

class HostileDocument : public testing::TestWithParam<Hostile> { };

// Writes the payload and places a decoy document.xml beside it. It then runs the reader chosen by
// the extension under the clock and the memory probe, and every case must give nullopt.
TEST_P(HostileDocument, GivesNothingQuicklyInLittleMemory)
{
    TempDir dir;
    const fs::path file = dir.path() / (std::string("hostile.") + GetParam().extension);
    {
        // The payload string lives only in this block, so it is freed, and the file flushed and
        // closed, before the memory probe starts. The payload therefore adds nothing to the
        // measured rise.
        const std::string bytes = GetParam().make();
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // What a document might try to reach: a file beside it that reads as a document.
    {
        std::ofstream(dir.path() / "document.xml")
            << "<w:document " + kWordNamespace + "><w:body><w:p><w:r><w:t>OUTSIDE</w:t></w:r></w:p></w:body></w:document>";
    }

    // Starts as a non-empty value, so the nullopt check fails if no reader assigned to it.
    std::optional<std::string> text = std::string("not run");
    const auto start = std::chrono::steady_clock::now();
    const long rise = peakRiseKiB([&] {
        // Copied into a std::string so that == compares the text and not the char pointers.
        const std::string extension = GetParam().extension;
        if (extension == "pdf")
            text = readPdfText(file);
        else if (extension == "xml")
            text = readWordprocessingML(file);
        else
            text = readOfficeDocument(file, extension);
    });
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // Both figures go into the test's XML report, so time and memory can be followed across runs
    // even while they stay within the limits.
    RecordProperty("milliseconds", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    RecordProperty("peak_rise_kib", static_cast<int>(rise));
    EXPECT_EQ(text, std::nullopt);
    EXPECT_LT(elapsed, kTimeLimit);
    EXPECT_LT(rise, kMemoryLimitKiB) << "KiB";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileDocument,
    testing::Values(
        // 100 MB of zeros inflate from about 100 KB; reading stops at the 64 MB budget.
        Hostile { "ZipBomb", "docx", [] { return docxWithDocument(std::string(size_t { 100 } << 20, '\0')); } },
        // The same, declaring a size of 1 KB in both the local and the central header.
        Hostile { "ZipBombDeclaringASmallSize", "docx",
            [] {
                // Offsets 22 and 24 are where the ZIP format keeps the uncompressed size in a
                // local header and in a central header. With one entry, the first of each
                // signature belongs to word/document.xml. If either signature is missing, the
                // bytes are left as built.
                std::string bytes = docxWithDocument(std::string(size_t { 100 } << 20, '\0'));
                const std::string small("\x00\x04\x00\x00", 4);
                const size_t local = bytes.find("PK\x03\x04");
                const size_t central = bytes.find("PK\x01\x02");
                if (local != std::string::npos && central != std::string::npos) {
                    bytes.replace(local + 22, 4, small);
                    bytes.replace(central + 24, 4, small);
                }
                return bytes;
            } },
        // Under the budget but tens of millions of elements: refused before a tree is built.
        Hostile { "MarkupBomb", "docx",
            [] {
                std::string xml = "<w:document " + kWordNamespace + "><w:body>";
                const std::string paragraph = "<w:p/>";
                // Each empty paragraph is six bytes, so about 10.5 million paragraphs reach 60
                // MiB.
                while (xml.size() < (size_t { 60 } << 20))
                    xml += paragraph;
                return docxWithDocument(xml + "</w:body></w:document>");
            } },
        // One element standing for four billion spaces.
        Hostile { "SpaceCountBomb", "odt",
            [] {
                // The count 4000000000 is above the largest 32-bit signed integer.
                return odtWithContent("<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                                      " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                                      "<text:p>x<text:s text:c=\"4000000000\"/></text:p></office:text></office:body></office:document-content>");
            } },
        Hostile { "EntityExpansionDocx", "docx",
            [] {
                return docxWithDocument(laughs("w:document",
                    "<w:document " + kWordNamespace + "><w:body><w:p><w:r><w:t>&lol9;</w:t></w:r></w:p></w:body></w:document>"));
            } },
        Hostile { "EntityExpansionOdt", "odt",
            [] {
                return odtWithContent(laughs("office:document-content",
                    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                    "<text:p>&lol9;</text:p></office:text></office:body></office:document-content>"));
            } },
        Hostile { "EntityExpansionWord2003", "xml",
            [] {
                return laughs("w:wordDocument",
                    "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"><w:body><w:p><w:r><w:t>&lol9;"
                    "</w:t></w:r></w:p></w:body></w:wordDocument>");
            } },
        Hostile { "ExternalEntity", "docx",
            [] {
                // An external entity names a file outside the document; the expected nullopt means
                // its contents never become text.
                return docxWithDocument("<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY outside SYSTEM \"file:///etc/passwd\">]>"
                                        "<w:document "
                    + kWordNamespace + "><w:body><w:p><w:r><w:t>&outside;</w:t></w:r></w:p></w:body></w:document>");
            } },
        // The relationships point out of the package at the file beside it.
        Hostile { "RelationshipOutOfThePackage", "docx",
            [] {
                // The package holds only _rels/.rels and no main part. The first relationship
                // climbs to ../document.xml, which is the decoy the test writes beside the file,
                // and the second names an external file.
                return package({ { "_rels/.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r\""
                    " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"../document.xml\"/>"
                    "<Relationship Id=\"s\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\""
                    " Target=\"file:///etc/passwd\" TargetMode=\"External\"/></Relationships>" } });
            } },
        Hostile { "DeepNesting", "docx",
            [] {
                std::string xml = "<w:document " + kWordNamespace + "><w:body>";
                // 200000 content controls open, one paragraph follows, and the same number close,
                // so the one word of text sits 200000 levels deep.
                for (int i = 0; i < 200000; ++i)
                    xml += "<w:sdt>";
                xml += "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
                for (int i = 0; i < 200000; ++i)
                    xml += "</w:sdt>";
                return docxWithDocument(xml + "</w:body></w:document>");
            } },
        Hostile { "RandomBytesDocx", "docx", [] { return randomBytes(1 << 20, 1); } },
        Hostile { "RandomBytesOdt", "odt", [] { return randomBytes(1 << 20, 2); } },
        Hostile { "RandomBytesWord2003", "xml", [] { return randomBytes(1 << 20, 3); } },
        Hostile { "RandomBytesPdf", "pdf", [] { return randomBytes(1 << 20, 4); } },
        Hostile { "RandomBytesAfterPdfHeader", "pdf", [] { return "%PDF-1.7\n" + randomBytes(1 << 20, 5); } }),
    [](const testing::TestParamInfo<Hostile>& caseInfo) { return std::string(caseInfo.param.name); });

// The archive object keeps the inflation count across read calls instead of resetting it per
// entry. After "a" is read, the read of "b" is refused and budgetExceeded reports true.
TEST(ZipArchiveBudget, SpansEveryEntryOfTheArchive)
{
    // Two entries of 40 MB each are fine alone; together they pass the budget.
    const std::string bytes = package({ { "a", std::string(size_t { 40 } << 20, 'a') }, { "b", std::string(size_t { 40 } << 20, 'b') } });
    auto archive = ZipArchive::openBytes(bytes);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->read("a").has_value());
    EXPECT_FALSE(archive->read("b").has_value());
    EXPECT_TRUE(archive->budgetExceeded());
    // The count may run past the default budget by at most 64 KiB.
    EXPECT_LE(archive->inflatedBytes(), ZipArchive::kDefaultInflationBudget + 64 * 1024);
}

} // namespace
