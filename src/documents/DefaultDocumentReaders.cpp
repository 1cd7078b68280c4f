#include "documents/DocumentReaders.h"

#include "documents/ConversionTool.h"
#include "documents/DocumentFile.h"
#include "documents/office/OfficeDocuments.h"

namespace tavilo {

DocumentReaders defaultDocumentReaders()
{
    DocumentReaders readers;
    readers.pdf = readPdfText;
    readers.office = readOfficeDocument;
    readers.wordprocessingML = readWordprocessingML;
    // The tool reads anything as text at worst: it gets only what starts like a document of the
    // kind its name says, so a misnamed or damaged file is refused rather than imported as noise.
    readers.conversionTool = [](const std::filesystem::path& file) -> std::optional<std::string> {
        if (!startsLikeWordProcessorDocument(file))
            return std::nullopt;
        return convertWithConversionTool(file);
    };
    readers.writeOffice = [](const std::string& text, const std::filesystem::path& destination,
                              std::string_view extension) -> std::optional<ScriptFileIOError> {
        const auto bytes = officeDocumentBytes(text, extension);
        if (!bytes)
            return ScriptFileIOError { ScriptFileIOError::Kind::documentConversionFailed, std::string(extension), {} };
        // Written like every other export, so a full disk reports the system's own words.
        return writeExportedFile(destination, *bytes);
    };
    return readers;
}

} // namespace tavilo
