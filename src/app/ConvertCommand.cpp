/*
 * Converts one document into another kind: it imports the text with the given readers, exports it
 * to the output path, and reports the first failure on `errors`.
 */
#include "app/ConvertCommand.h"

namespace tavilo {

int runConvertCommand(const std::string& input, const std::string& output, std::FILE* errors, const DocumentReaders& readers)
{
    auto fail = [&](const ScriptFileIOError& error) {
        std::fprintf(errors, "tavilo: %s\n", error.description().c_str());
        return 1;
    };
    const ImportResult imported = importText(input, readers);
    // An import that gives no text and no error still fails, with a default error's description.
    if (!imported.text)
        return fail(imported.error.value_or(ScriptFileIOError {}));
    if (const auto error = exportText(*imported.text, output, readers))
        return fail(*error);
    return 0;
}

} // namespace tavilo
