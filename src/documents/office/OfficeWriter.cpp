/*
 * Turns plain text into the bytes of a minimal DOCX or ODT package and writes them to disk.
 * officeDocumentBytes picks the kind from the extension, cleans the text with xmlCharacters, then
 * builds the one content part line by line and packs it with the fixed package parts through
 * ZipBuilder. writeOfficeDocument adds the file's permissions and writes the bytes atomically.
 * Both writers build XML by string concatenation, so appendEscaped must escape every piece of the
 * user's text that is written.
 */
#include "OfficeWriter.h"

#include "ZipArchive.h"
#include "base/DurableFile.h"

#include <cstdlib>
#include <fstream>
#include <vector>

namespace tavilo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Only ASCII letters change, which is all the extension comparison in officeDocumentBytes needs.
std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    // Each "\n" ends a line, and the text after the last one is always one more line. So "a\n"
    // gives "a" and "", and an empty text gives one empty line, which becomes one empty paragraph.
    for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The length of the valid UTF-8 sequence at `text[at]`, or 0 when none starts there.
size_t validSequenceLength(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80)
        return 1;
    // Lead bytes C0 and C1 only start overlong two-byte forms and F5 and up exceed U+10FFFF, so
    // they are refused here. Three- and four-byte overlongs are caught after decoding.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // "\xE0\x80\x80" decodes to 0 with length 3 and is refused as overlong. "\xED\xA0\x80" decodes
    // to U+D800 and is refused as a surrogate.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    const bool notCharacter = (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || c == 0xFFFE || c == 0xFFFF;
    return overlong || notCharacter ? 0 : length;
}

// The text with every line end as "\n" and only characters XML 1.0 can carry: other control
// characters than tab are left out, invalid UTF-8 is replaced. Done before anything else, so
// that what is left out cannot stand between two spaces or join two line ends.
std::string xmlCharacters(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = validSequenceLength(text, at);
        if (length == 0) {
            // An invalid sequence is replaced one byte at a time, so "\xC0\x80" becomes two U+FFFD
            // characters.
            clean += "\xEF\xBF\xBD";
            ++at;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[at]);
        // "\r\n" and a lone "\r" both become one "\n", so every kind of line end yields one
        // paragraph break.
        if (c == '\r') {
            clean += '\n';
            if (at + 1 < text.size() && text[at + 1] == '\n')
                ++at;
        } else if (length > 1 || c >= 0x20 || c == '\t' || c == '\n') {
            clean.append(text.substr(at, length));
        }
        at += length;
    }
    return clean;
}

void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        // Covers element content and the double-quoted attributes the writers use. An apostrophe
        // is left as is because nothing written through here lands in a single-quoted attribute.
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
}

std::string docxDocumentPart(std::string_view text)
{
    std::string xml(kXmlDeclaration);
    xml += "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    for (const std::string_view line : splitLines(text)) {
        // An empty line becomes an empty paragraph, so blank lines in the text survive as blank
        // lines in the document.
        if (line.empty()) {
            xml += "<w:p/>";
            continue;
        }
        xml += "<w:p><w:r>";
        size_t start = 0;
        // Each line is one run in which tabs become w:tab. For example, "a\tb" gives the text a, a
        // tab, then the text b. xml:space="preserve" keeps leading, trailing and repeated spaces
        // in each w:t.
        for (;;) {
            const size_t tabAt = line.find('\t', start);
            const std::string_view segment = line.substr(start, tabAt == std::string_view::npos ? std::string_view::npos : tabAt - start);
            if (!segment.empty()) {
                xml += "<w:t xml:space=\"preserve\">";
                appendEscaped(xml, segment);
                xml += "</w:t>";
            }
            if (tabAt == std::string_view::npos)
                break;
            xml += "<w:tab/>";
            start = tabAt + 1;
        }
        xml += "</w:r></w:p>";
    }
    xml += "</w:body></w:document>";
    return xml;
}

std::optional<std::string> docxPackage(std::string_view text)
{
    ZipBuilder zip;
    // The content-types part declares the main document's type, and the package relationship
    // points to word/document.xml. Together they let a reader find the body; if any part cannot be
    // added, there is no package.
    const bool added = zip.add("[Content_Types].xml",
                           std::string(kXmlDeclaration)
                               + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                 "<Override PartName=\"/word/document.xml\" "
                                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                                 "</Types>",
                           ZipBuilder::Compression::deflate)
        && zip.add("_rels/.rels",
            std::string(kXmlDeclaration)
                + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"word/document.xml\"/></Relationships>",
            ZipBuilder::Compression::deflate)
        && zip.add("word/document.xml", docxDocumentPart(text), ZipBuilder::Compression::deflate);
    if (!added)
        return std::nullopt;
    // The result of finish is returned as is.
    return zip.finish();
}

// OpenDocument collapses white space in character data, so a space is written as itself only
// where it would survive: a single one between two other characters. Others are text:s.
void appendOdtLine(std::string& xml, std::string_view line)
{
    // A single space between two characters is written as itself: "a b" stays "a b". In "a  b",
    // one space follows the a and the second becomes <text:s/>. Spaces at the line's start, after
    // a tab, or at its end, such as the one in "a ", are all written as text:s.
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == '\t') {
            xml += "<text:tab/>";
            ++at;
            continue;
        }
        // Text runs stop at both spaces and tabs, so each tab is handled by the branch above.
        if (line[at] != ' ') {
            size_t end = at;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t')
                ++end;
            appendEscaped(xml, line.substr(at, end - at));
            at = end;
            continue;
        }
        size_t end = at;
        while (end < line.size() && line[end] == ' ')
            ++end;
        size_t count = end - at;
        const bool afterCharacter = at > 0 && line[at - 1] != '\t';
        // The plain space is only kept when more non-space follows or more spaces come after it,
        // so it cannot end up trailing and be collapsed away.
        if (afterCharacter && (count > 1 || end < line.size())) {
            xml += ' ';
            --count;
        }
        if (count == 1)
            xml += "<text:s/>";
        else if (count > 1)
            xml += "<text:s text:c=\"" + std::to_string(count) + "\"/>";
        at = end;
    }
}

std::string odtContentPart(std::string_view text)
{
    std::string xml(kXmlDeclaration);
    xml += "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
           "<office:body><office:text>";
    // Every line is one text:p, and empty lines become empty paragraphs, so the line count
    // round-trips through the ODT reader.
    for (const std::string_view line : splitLines(text)) {
        if (line.empty()) {
            xml += "<text:p/>";
            continue;
        }
        xml += "<text:p>";
        appendOdtLine(xml, line);
        xml += "</text:p>";
    }
    xml += "</office:text></office:body></office:document-content>";
    return xml;
}

std::optional<std::string> odtPackage(std::string_view text)
{
    ZipBuilder zip;
    // The media type comes first and uncompressed, so that it can be recognised at a fixed
    // place in the file.
    const bool added = zip.add("mimetype", "application/vnd.oasis.opendocument.text", ZipBuilder::Compression::store)
        && zip.add("META-INF/manifest.xml",
            std::string(kXmlDeclaration)
                + "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
                  "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                  "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                  "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                  "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
                  "</manifest:manifest>",
            ZipBuilder::Compression::deflate)
        && zip.add("content.xml", odtContentPart(text), ZipBuilder::Compression::deflate)
        // Empty, but some readers (pandoc) insist on the part.
        && zip.add("styles.xml",
            std::string(kXmlDeclaration)
                + "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                  "office:version=\"1.2\"><office:styles/></office:document-styles>",
            ZipBuilder::Compression::deflate);
    if (!added)
        return std::nullopt;
    return zip.finish();
}

// The permissions of the file being replaced, or those a program's new document gets:
// 0666 less the process's umask (read from /proc, since umask() can only be read by
// changing it, which would race with other threads).
fs::perms permissionsFor(const fs::path& destination)
{
    std::error_code ec;
    const fs::file_status existing = fs::status(destination, ec);
    // An existing regular file keeps its own permission bits; anything else, including a failed
    // status call, gets the permissions of a new file.
    if (!ec && fs::is_regular_file(existing))
        return existing.permissions() & fs::perms::all;
    unsigned umask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            // The value after "Umask:" is read as octal. With the usual 022, or when /proc gives
            // no Umask line, the result is 0666 & ~022, which is 0644.
            umask = static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777u;
            break;
        }
    }
    return static_cast<fs::perms>(0666u & ~umask);
}

} // namespace

std::optional<std::string> officeDocumentBytes(std::string_view text, std::string_view extension)
{
    // The extension is compared case-insensitively, so "DOCX" and "Odt" work; any other extension
    // gives nothing.
    const std::string kind = lowerCase(extension);
    if (kind == "docx")
        return docxPackage(xmlCharacters(text));
    if (kind == "odt")
        return odtPackage(xmlCharacters(text));
    return std::nullopt;
}

bool writeOfficeDocument(const std::string& text, const fs::path& destination, std::string_view extension)
{
    const auto bytes = officeDocumentBytes(text, extension);
    if (!bytes)
        return false;
    // Returns true exactly when writeFileAtomically's result tests false. The permissions are read
    // before writing, so a replaced file keeps its mode.
    return !writeFileAtomically(destination, *bytes, permissionsFor(destination));
}

} // namespace tavilo
