#include "documents/ScriptFileIO.h"

#include "base/DurableFile.h"
#include "base/ScriptLimit.h"
#include "documents/DocumentFile.h"
#include "documents/DocumentReaders.h"
#include "documents/PlainTextDecoding.h"
#include "documents/RtfReader.h"
#include "documents/RtfWriter.h"
#include "strings/StringTable.h"
#include "strings/TextFormat.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <variant>

namespace tavilo {

namespace fs = std::filesystem;

namespace {

// The extension sets, compared with the lower-cased extension ("" for none).
constexpr std::array<std::string_view, 1> kImportPdf = { "pdf" };
constexpr std::array<std::string_view, 4> kImportConverted = { "docx", "doc", "odt", "pages" };
constexpr std::array<std::string_view, 2> kImportRichText = { "rtf", "rtfd" };
// Plain text ("", txt, text, md, markdown, csv, json, xml, yaml, yml, log) needs no set of its
// own: every file that gets past the steps above is tried as plain text.
constexpr std::array<std::string_view, 5> kExportPlainText = { "", "txt", "text", "md", "markdown" };
constexpr std::array<std::string_view, 1> kExportRichText = { "rtf" };
constexpr std::array<std::string_view, 2> kExportConverted = { "docx", "odt" };

template<size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view extension)
{
    return std::find(set.begin(), set.end(), extension) != set.end();
}

// The file name's extension without the dot, in lower case; "" when there is none. A folder
// named with a trailing slash ("talk.rtfd/") has the extension of its name.
std::string lowerCasedExtension(const fs::path& file)
{
    const fs::path named = file.has_filename() ? file : file.parent_path();
    std::string extension = named.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::string lower;
    icu::UnicodeString::fromUTF8(extension).toLower(icu::Locale::getRoot()).toUTF8String(lower);
    return lower;
}

std::optional<std::string> notBlank(std::optional<std::string> text)
{
    if (text && isBlankDocumentText(*text))
        return std::nullopt;
    return text;
}

// A reader of another unit gives text or nothing; one that throws (out of memory on a
// hostile file) gives nothing too, and the next step is tried.
template<typename Reader, typename... Arguments>
std::optional<std::string> readWith(const Reader& reader, const Arguments&... arguments)
{
    if (!reader)
        return std::nullopt;
    try {
        return notBlank(reader(arguments...));
    } catch (...) {
        return std::nullopt;
    }
}

ImportResult failed(ScriptFileIOError error)
{
    return ImportResult { std::nullopt, std::move(error) };
}

// Every text a reader gives ends here: what would make too long a script is refused.
ImportResult imported(std::string text)
{
    if (!fitsInScript(text))
        return failed(ScriptFileIOError { ScriptFileIOError::Kind::textTooLong, {}, {} });
    return ImportResult { std::move(text), std::nullopt };
}

ScriptFileIOError ownError(ScriptFileIOError::Kind kind, std::string extension)
{
    return ScriptFileIOError { kind, std::move(extension), {} };
}

// A document through the readers of word-processor formats: the fast native reader of its
// own format first, then the conversion tool, then the other formats a file of this name might
// really be.
ImportResult importConverted(const fs::path& file, const std::string& extension, const DocumentReaders& readers)
{
    const bool nativePackage = extension == "docx" || extension == "odt";
    if (nativePackage) {
        if (auto text = readWith(readers.office, file, std::string_view(extension)))
            return imported(std::move(*text));
    }
    if (auto text = readWith(readers.conversionTool, file))
        return imported(std::move(*text));
    if (extension != "docx") {
        if (auto text = readWith(readers.office, file, std::string_view("docx")))
            return imported(std::move(*text));
    }
    if (auto text = readWith(readers.wordprocessingML, file))
        return imported(std::move(*text));
    return failed(ownError(ScriptFileIOError::Kind::documentConversionFailed, extension));
}

} // namespace

std::string ScriptFileIOError::description() const
{
    switch (kind) {
    case Kind::unsupportedImportFormat:
        return "Import format ." + extension + " is not supported.";
    case Kind::unsupportedExportFormat:
        return "Export format ." + extension + " is not supported.";
    case Kind::documentConversionFailed:
        return "Couldn't convert the ." + extension + " document.";
    case Kind::unableToDecode:
        return "Couldn't read text from this file.";
    case Kind::system:
        return systemMessage;
    case Kind::textTooLong:
        return formatText(StringTable::shipped().text(LK::scriptTooLong, AppLanguage::en), { kMaxScriptMegabytes });
    }
    return systemMessage;
}

ImportResult importText(const fs::path& file, const DocumentReaders& readers)
{
    const std::string extension = lowerCasedExtension(file);
    std::error_code ec;
    const bool folder = fs::is_directory(file, ec);
    // An RTFD document is a folder with its text in TXT.rtf; anything else must be a file that
    // can be read and is not too large, before any reader touches it.
    const bool rtfdFolder = folder && extension == "rtfd";
    if (!rtfdFolder) {
        if (auto error = checkDocumentFile(file))
            return failed(std::move(*error));
    }

    if (contains(kImportPdf, extension)) {
        if (auto text = readWith(readers.pdf, file))
            return imported(trimmedDocumentText(*text));
    }
    if (contains(kImportConverted, extension))
        return importConverted(file, extension, readers);

    std::optional<std::string> bytes;
    if (contains(kImportRichText, extension)) {
        const fs::path rtfFile = rtfdFolder ? file / "TXT.rtf" : file;
        auto read = readDocumentBytes(rtfFile);
        if (auto* error = std::get_if<ScriptFileIOError>(&read)) {
            // A folder without a readable TXT.rtf is just not a document we know; a file that
            // cannot be read, or is too large, is an error of its own.
            if (!rtfdFolder || *error == documentTooLarge(rtfFile))
                return failed(std::move(*error));
        } else {
            if (auto text = notBlank(readRtf(std::get<std::string>(read))))
                return imported(std::move(*text));
            if (!rtfdFolder)
                bytes = std::move(std::get<std::string>(read));
        }
    }

    if (!rtfdFolder) {
        if (!bytes) {
            auto read = readDocumentBytes(file);
            if (auto* error = std::get_if<ScriptFileIOError>(&read))
                return failed(std::move(*error));
            bytes = std::move(std::get<std::string>(read));
        }
        if (auto text = decodePlainText(*bytes))
            return imported(std::move(*text));
    }

    if (extension.empty())
        return failed(ownError(ScriptFileIOError::Kind::unableToDecode, {}));
    return failed(ownError(ScriptFileIOError::Kind::unsupportedImportFormat, extension));
}

std::optional<ScriptFileIOError> exportText(const std::string& text, const fs::path& destination, const DocumentReaders& readers)
{
    const std::string extension = lowerCasedExtension(destination);
    if (contains(kExportPlainText, extension))
        return writeExportedFile(destination, text);
    if (contains(kExportRichText, extension))
        return writeExportedFile(destination, rtfFromText(text));
    if (contains(kExportConverted, extension)) {
        const auto conversionFailed = ownError(ScriptFileIOError::Kind::documentConversionFailed, extension);
        if (!readers.writeOffice)
            return conversionFailed;
        try {
            return readers.writeOffice(text, destination, extension);
        } catch (...) {
            return conversionFailed;
        }
    }
    return ownError(ScriptFileIOError::Kind::unsupportedExportFormat, extension);
}

ImportResult importText(const fs::path& file)
{
    return importText(file, defaultDocumentReaders());
}

std::optional<ScriptFileIOError> exportText(const std::string& text, const fs::path& destination)
{
    return exportText(text, destination, defaultDocumentReaders());
}

} // namespace tavilo
