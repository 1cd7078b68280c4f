#pragma once

#include "app/EditorFileOperations.h"
#include "base/Date.h"
#include "base/OwnedPublished.h"
#include "base/Published.h"
#include "base/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavilo {

class LocalizationManager;
class PrompterModel;
class ScriptLibrary;

// What the editor's list has selected: a saved script, or the prompter's own text.
struct EditorSelection {
    std::optional<Uuid> recordID; // none: the current prompter text

    static EditorSelection current() { return {}; }
    static EditorSelection record(const Uuid& id) { return { id }; }
    bool isCurrent() const { return !recordID; }
    bool operator==(const EditorSelection&) const = default;
};

// Which editor the right-hand side shows.
enum class EditorPane : std::uint8_t { current, record };

// A saved script as its list row shows it, in the current language.
struct EditorListRow {
    Uuid id;
    std::string title; // libUntitled when the title is empty
    std::string badge; // badgeCue or badgeRead
    bool isCue = false; // the script has an outline
    Date updatedAt;

    bool operator==(const EditorListRow&) const = default;
};

// Which of the editor's buttons can be used now. A button of the pane that is not shown is
// off; new script and import are always on.
struct EditorActionStates {
    bool deleteScript = false;
    bool exportText = false;
    bool saveToLibrary = false; // the current text's pane
    bool useInPrompter = false; // a saved script's pane

    bool operator==(const EditorActionStates&) const = default;
};

// The alert shown when an import or export failed.
struct EditorAlert {
    std::string title;
    std::string message;
    std::string button;

    bool operator==(const EditorAlert&) const = default;
};

// The script editor without its widgets: the list's selection and rows, the drafts of the
// selected saved script (every change written to the library at once), the enabled states,
// and the actions. Main thread only; document work goes through the file operations, whose
// answers arrive later on the main thread.
class ScriptEditorModel {
public:
    ScriptEditorModel(PrompterModel& model, ScriptLibrary& library, const LocalizationManager& texts,
        EditorFileOperations files = {});
    ScriptEditorModel(const ScriptEditorModel&) = delete;
    ScriptEditorModel& operator=(const ScriptEditorModel&) = delete;

    void setFileOperations(EditorFileOperations files) { m_files = std::move(files); }

    // ---- State ----
    // Starts at the current text; none when the list has nothing selected.
    OwnedPublished<std::optional<EditorSelection>, ScriptEditorModel> selection { EditorSelection::current() };
    OwnedPublished<std::string, ScriptEditorModel> draftTitle;
    OwnedPublished<std::string, ScriptEditorModel> draftContent;
    // Set while the file-operation alert shows; an empty text stands for a failure without a
    // description.
    OwnedPublished<std::optional<std::string>, ScriptEditorModel> fileErrorMessage;
    // Set while the alert shows that a text was refused for being longer than a script may
    // be (an edit, a paste or a document); the text shown before stays.
    OwnedPublished<bool, ScriptEditorModel> textTooLong { false };
    // Imports and exports started and not yet answered.
    OwnedPublished<int, ScriptEditorModel> fileOperationsRunning { 0 };

    // Selecting a saved script loads its title and text into the drafts (and writes nothing);
    // anything else empties them.
    void select(std::optional<EditorSelection> selected);
    // A keystroke in the saved script's title or text: the draft follows, and the library
    // takes the new value at once when it differs from the stored one.
    void setDraftTitle(const std::string& title);
    // A text longer than a script may be is refused (textTooLong); so in setCurrentText.
    void setDraftContent(const std::string& content);
    // A keystroke in the current text: the prompter's script follows.
    void setCurrentText(const std::string& text);

    // The current text's pane for the current selection, no selection, or a saved script that
    // is no longer in the library.
    EditorPane pane() const;
    // The selected saved script while it is in the library.
    std::optional<Uuid> selectedRecord() const;
    // The saved scripts in library order.
    std::vector<EditorListRow> rows() const;
    EditorActionStates actionStates() const;
    // What export writes: the prompter's script or the saved script's draft text.
    const std::string& paneText() const;
    // The alert while fileErrorMessage is set.
    std::optional<EditorAlert> alert() const;

    // Fires after any change the window shows: selection, drafts, the prompter's script, the
    // library, the alert, running file work, or the interface language.
    Source<Unit> changes() const;

    // ---- Actions ----
    void newBlankScript();
    void newCueScript();
    // Removes the selected saved script and returns to the current text; the prompter's text
    // stays as it is even when it came from that script.
    void deleteSelected();
    // Saves the current text under its derived title and selects it; nothing for a blank text.
    void saveCurrentToLibrary();
    // Puts the selected saved script into the prompter; the editor stays as it is.
    void useInPrompter();
    // Reads the document; its text replaces the prompter's script and the current text is
    // selected. A blank text changes nothing; a failure shows the alert.
    void importDocument(const std::filesystem::path& document);
    // Writes the pane's text to the destination; a failure shows the alert.
    void exportDocument(const std::filesystem::path& destination);
    // The alert's button.
    void dismissAlert()
    {
        fileErrorMessage = std::nullopt;
        textTooLong = false;
    }

private:
    void showFailure(std::optional<std::string> description) { fileErrorMessage = description.value_or(std::string()); }
    bool outlined(const Uuid& id, const std::string& content) const;

    PrompterModel& m_model;
    ScriptLibrary& m_library;
    const LocalizationManager& m_texts;
    EditorFileOperations m_files;
    // Whether each saved script has an outline, kept with the text it was worked out from, so
    // a keystroke in one script does not parse all the others again.
    struct Outlined {
        std::string content;
        bool isCue = false;
    };
    mutable std::unordered_map<Uuid, Outlined> m_outlined;
    // Answers of file work that arrive after the editor is gone are dropped.
    std::shared_ptr<ScriptEditorModel*> m_alive = std::make_shared<ScriptEditorModel*>(this);
};

} // namespace tavilo
