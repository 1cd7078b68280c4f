#pragma once

#include "documents/DocumentReaders.h"

#include <cstdio>
#include <string>

namespace tavilo {

// `tavilo convert IN OUT`: reads the text of the document IN and writes it to OUT as the kind
// of document OUT's extension names. Returns the exit status: 0, or 1 after writing the
// error's description to `errors`.
int runConvertCommand(const std::string& input, const std::string& output, std::FILE* errors,
    const DocumentReaders& readers = defaultDocumentReaders());

} // namespace tavilo
