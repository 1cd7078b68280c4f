#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tavilo {

class DocumentJobs;

// What reading a document gave: its text, or the description of why there is none (the
// document error's own English text, or the system's message). A document whose text is
// longer than a script may be says so instead, for the editor to tell in its own language.
struct EditorImportOutcome {
    std::optional<std::string> text;
    std::optional<std::string> errorDescription;
    bool textTooLong = false;
};

// The document import and export the script editor runs. Both work off the main thread and
// call `done` on the main thread, once. The editor holds no document code of its own, so the
// application gives it these (and tests give it a fake that answers when told to).
struct EditorFileOperations {
    using ImportDone = std::function<void(EditorImportOutcome)>;
    // none: written.
    using ExportDone = std::function<void(std::optional<std::string> errorDescription)>;

    std::function<void(std::filesystem::path document, ImportDone done)> importFile;
    std::function<void(std::string text, std::filesystem::path destination, ExportDone done)> exportFile;
};

// The editor's file operations on the application's document jobs (which must outlive them).
EditorFileOperations editorFileOperations(DocumentJobs& jobs);

} // namespace tavilo
