#include "documents/DocumentReaders.h"

#include "documents/ConversionTool.h"

namespace tavilo {

DocumentReaders defaultDocumentReaders()
{
    DocumentReaders readers;
    readers.conversionTool = convertWithConversionTool;
    // FIXME: the native PDF, DOCX/ODT and WordprocessingML readers and the DOCX/ODT writer
    // join here; until then those formats come through the conversion tool alone, and DOCX and
    // ODT cannot be exported.
    return readers;
}

} // namespace tavilo
