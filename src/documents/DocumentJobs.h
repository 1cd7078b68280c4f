#pragma once

#include "base/MainLoop.h"
#include "documents/DocumentReaders.h"
#include "documents/ScriptFileIO.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavilo {

// Runs imports and exports on worker threads, so a large document or a slow conversion tool
// never stalls the main thread, and hands each result to its completion on the main loop.
// Destroying the object does not wait for the jobs in flight: they finish on their own and
// their results are dropped, never delivered.
class DocumentJobs {
public:
    using ImportCompletion = std::function<void(ImportResult)>;
    using ExportCompletion = std::function<void(std::optional<ScriptFileIOError>)>;

    // loop must outlive this object.
    explicit DocumentJobs(MainLoop& loop, DocumentReaders readers = defaultDocumentReaders());
    ~DocumentJobs();
    DocumentJobs(const DocumentJobs&) = delete;
    DocumentJobs& operator=(const DocumentJobs&) = delete;

    void importDocument(std::filesystem::path file, ImportCompletion completion);
    void exportDocument(std::string text, std::filesystem::path destination, ExportCompletion completion);

private:
    struct Shared;

    // Runs work on a thread of its own and posts its result to the completion.
    template<typename Result>
    void run(std::function<Result()> work, std::function<void(Result)> completion);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<const DocumentReaders> m_readers;
};

} // namespace tavilo
