#include "documents/DocumentJobs.h"

#include <mutex>
#include <thread>

namespace tavilo {

// What the workers share with the object: the loop, until the object goes.
struct DocumentJobs::Shared {
    std::mutex mutex;
    MainLoop* loop = nullptr;
};

DocumentJobs::DocumentJobs(MainLoop& loop, DocumentReaders readers)
    : m_shared(std::make_shared<Shared>())
    , m_readers(std::make_shared<const DocumentReaders>(std::move(readers)))
{
    m_shared->loop = &loop;
}

DocumentJobs::~DocumentJobs()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->loop = nullptr;
}

template<typename Result>
void DocumentJobs::run(std::function<Result()> work, std::function<void(Result)> completion)
{
    std::thread([shared = m_shared, work = std::move(work), completion = std::move(completion)]() mutable {
        Result result = work();
        // Posting under the lock means the object, and so the loop, cannot go meanwhile; the
        // posted task looks again, on the main thread, in case it went since.
        const std::lock_guard lock(shared->mutex);
        if (!shared->loop)
            return;
        shared->loop->post([shared, completion = std::move(completion), result = std::move(result)]() mutable {
            bool alive = false;
            {
                const std::lock_guard held(shared->mutex);
                alive = shared->loop != nullptr;
            }
            if (alive && completion)
                completion(std::move(result));
        });
    }).detach();
}

void DocumentJobs::importDocument(std::filesystem::path file, ImportCompletion completion)
{
    run<ImportResult>([readers = m_readers, file = std::move(file)] { return importText(file, *readers); },
        std::move(completion));
}

void DocumentJobs::exportDocument(std::string text, std::filesystem::path destination, ExportCompletion completion)
{
    run<std::optional<ScriptFileIOError>>(
        [readers = m_readers, text = std::move(text), destination = std::move(destination)] {
            return exportText(text, destination, *readers);
        },
        std::move(completion));
}

} // namespace tavilo
