/*
 * Adapts the application's document jobs to the editor's callback interface. Each operation
 * forwards to DocumentJobs and turns its ScriptFileIOError into the plain description string the
 * editor shows.
 */
#include "app/EditorFileOperations.h"

#include "documents/DocumentJobs.h"

namespace tavilo {

EditorFileOperations editorFileOperations(DocumentJobs& jobs)
{
    return {
        .importFile =
            [&jobs](std::filesystem::path document, EditorFileOperations::ImportDone done) {
                jobs.importDocument(std::move(document), [done = std::move(done)](ImportResult result) {
                    // A text that is too long is reported as a flag, and its description is
                    // dropped, so the editor can word the refusal in its own language.
                    const bool tooLong = result.error && result.error->kind == ScriptFileIOError::Kind::textTooLong;
                    done({ std::move(result.text),
                        result.error && !tooLong ? std::optional(result.error->description()) : std::nullopt, tooLong });
                });
            },
        .exportFile =
            [&jobs](std::string text, std::filesystem::path destination, EditorFileOperations::ExportDone done) {
                jobs.exportDocument(std::move(text), std::move(destination),
                    [done = std::move(done)](std::optional<ScriptFileIOError> error) {
                        done(error ? std::optional(error->description()) : std::nullopt);
                    });
            },
    };
}

} // namespace tavilo
