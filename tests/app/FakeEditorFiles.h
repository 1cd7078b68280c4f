/*
 * Stands in for EditorFileOperations: the import and export callbacks it hands out only queue each
 * request with its completion. A test later answers the oldest pending request with answerImport
 * or answerExport, so it can check what the code does while a file operation is still pending.
 */
#pragma once

#include "app/EditorFileOperations.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>

namespace tavilo {

// Document work that answers only when the test says so, as the real work answers later.
struct FakeEditorFiles {
    struct Import {
        std::filesystem::path document;
        EditorFileOperations::ImportDone done;
    };
    struct Export {
        std::string text;
        std::filesystem::path destination;
        EditorFileOperations::ExportDone done;
    };
    std::deque<Import> imports;
    std::deque<Export> exports;

    // The lambdas capture this, so the FakeEditorFiles must outlive the operations it returns.
    EditorFileOperations operations()
    {
        return {
            .importFile = [this](std::filesystem::path document,
                              EditorFileOperations::ImportDone done) { imports.push_back({ std::move(document), std::move(done) }); },
            .exportFile =
                [this](std::string text, std::filesystem::path destination, EditorFileOperations::ExportDone done) {
                    exports.push_back({ std::move(text), std::move(destination), std::move(done) });
                },
        };
    }
    void answerImport(EditorImportOutcome outcome)
    {
        // The entry is moved out and popped before done runs, so a completion that queues another
        // request adds it to the back without touching the one being answered; the queue must not
        // be empty.
        auto next = std::move(imports.front());
        imports.pop_front();
        next.done(std::move(outcome));
    }
    void answerExport(std::optional<std::string> error)
    {
        auto next = std::move(exports.front());
        exports.pop_front();
        next.done(std::move(error));
    }
};

} // namespace tavilo
