/*
 * Backs the script editor with observable selection, draft and error state. Depending on which
 * pane the selection resolves to, it reads and writes either a library record or the prompter's
 * current script. Draft setters write through to the library only when the value changed, and text
 * over the script limit sets textTooLong instead of being stored. File imports and exports go
 * through the injected EditorFileOperations; a counter tracks those in flight, and their callbacks
 * check a weak pointer to m_alive. changes() merges every observable the editor's view depends on
 * into one signal.
 */
#include "ScriptEditorModel.h"

#include "base/ScriptLimit.h"
#include "core/PrompterModel.h"
#include "cue/CueScript.h"
#include "scripts/DerivedTitle.h"
#include "scripts/ScriptLibrary.h"
#include "strings/LocalizationManager.h"

namespace tavilo {

ScriptEditorModel::ScriptEditorModel(
    PrompterModel& model, ScriptLibrary& library, const LocalizationManager& texts, EditorFileOperations files)
    : m_model(model)
    , m_library(library)
    , m_texts(texts)
    , m_files(std::move(files))
{
}

void ScriptEditorModel::select(std::optional<EditorSelection> selected)
{
    selection = selected;
    std::string title;
    std::string content;
    // A missing record leaves both drafts empty. A record with a title but no content gets empty
    // content.
    if (selected && selected->recordID) {
        if (auto stored = m_library.title(*selected->recordID)) {
            title = *stored;
            content = m_library.content(*selected->recordID).value_or(std::string());
        }
    }
    // The stored values themselves: the drafts' own rule then finds nothing to write.
    draftTitle = std::move(title);
    draftContent = std::move(content);
}

void ScriptEditorModel::setDraftTitle(const std::string& title)
{
    draftTitle = title;
    const auto& selected = selection();
    // With no record selected, the title stays in the draft only.
    if (!selected || !selected->recordID)
        return;
    if (m_library.title(*selected->recordID) != title)
        m_library.setTitle(title, *selected->recordID);
}

void ScriptEditorModel::setDraftContent(const std::string& content)
{
    // An oversized text is stored nowhere: the draft keeps its old value and only the alert flag
    // changes.
    if (!fitsInScript(content)) {
        textTooLong = true;
        return;
    }
    draftContent = content;
    const auto& selected = selection();
    if (!selected || !selected->recordID)
        return;
    if (m_library.content(*selected->recordID) != content)
        m_library.setContent(content, *selected->recordID);
}

void ScriptEditorModel::setCurrentText(const std::string& text)
{
    if (!fitsInScript(text)) {
        textTooLong = true;
        return;
    }
    if (m_model.script() != text)
        m_model.script = text;
}

std::optional<Uuid> ScriptEditorModel::selectedRecord() const
{
    const auto& selected = selection();
    // A selection whose record has been removed reads as no record, so pane() falls back to the
    // current script.
    if (selected && selected->recordID && m_library.contains(*selected->recordID))
        return selected->recordID;
    return std::nullopt;
}

EditorPane ScriptEditorModel::pane() const
{
    return selectedRecord() ? EditorPane::record : EditorPane::current;
}

std::vector<EditorListRow> ScriptEditorModel::rows() const
{
    std::vector<EditorListRow> rows;
    const auto& items = m_library.items();
    rows.reserve(items.size());
    // Rebuilt from the library's items on each call. Outlines of removed records are dropped, and
    // a record's content is parsed again only when it changed since the last call.
    std::unordered_map<Uuid, Outlined> kept;
    for (const ScriptItem& item : items) {
        Outlined outline;
        if (auto known = m_outlined.find(item.id); known != m_outlined.end() && known->second.content == item.content)
            outline = std::move(known->second);
        else
            outline = { item.content, CueScript::parse(item.content).hasStructure };
        const bool isCue = outline.isCue;
        kept.emplace(item.id, std::move(outline));
        rows.push_back({
            .id = item.id,
            .title = item.title.empty() ? m_texts.text(LK::libUntitled) : item.title,
            .badge = m_texts.text(isCue ? LK::badgeCue : LK::badgeRead),
            .isCue = isCue,
            .updatedAt = item.updatedAt,
        });
    }
    m_outlined = std::move(kept);
    return rows;
}

EditorActionStates ScriptEditorModel::actionStates() const
{
    const bool hasText = !isBlankText(paneText());
    if (pane() == EditorPane::record)
        return { .deleteScript = true, .exportText = hasText, .saveToLibrary = false, .useInPrompter = hasText };
    // The current pane can be saved to the library but not deleted or used, since it already is
    // the prompter's script.
    return { .deleteScript = false, .exportText = hasText, .saveToLibrary = hasText, .useInPrompter = false };
}

const std::string& ScriptEditorModel::paneText() const
{
    return pane() == EditorPane::record ? draftContent() : m_model.script();
}

std::optional<EditorAlert> ScriptEditorModel::alert() const
{
    // When both are set, the too-long alert wins; an empty file error message falls back to the
    // generic text.
    if (textTooLong()) {
        return EditorAlert {
            .title = m_texts.text(LK::scriptTooLongTitle),
            .message = m_texts.format(LK::scriptTooLong, { kMaxScriptMegabytes }),
            .button = m_texts.text(LK::edOK),
        };
    }
    const auto& message = fileErrorMessage();
    if (!message)
        return std::nullopt;
    return EditorAlert {
        .title = m_texts.text(LK::edFileOpFailed),
        .message = message->empty() ? m_texts.text(LK::edFileOpFailedMsg) : *message,
        .button = m_texts.text(LK::edOK),
    };
}

Source<Unit> ScriptEditorModel::changes() const
{
    // Each subscriber gets its own bag, and cancelling the returned subscription cancels all nine
    // observations at once.
    return Source<Unit>([this](Observer<Unit> observer) {
        auto bag = std::make_shared<SubscriptionBag>();
        auto changed = [observer](const auto&) { observer(Unit {}); };
        *bag += selection.observeChanges(changed);
        *bag += draftTitle.observeChanges(changed);
        *bag += draftContent.observeChanges(changed);
        *bag += fileErrorMessage.observeChanges(changed);
        *bag += textTooLong.observeChanges(changed);
        *bag += fileOperationsRunning.observeChanges(changed);
        *bag += m_model.script.observeChanges(changed);
        *bag += m_library.items.observeChanges(changed);
        *bag += m_texts.language().observeChanges(changed);
        return Subscription([bag] { bag->cancelAll(); });
    });
}

void ScriptEditorModel::newBlankScript()
{
    select(EditorSelection::record(m_library.addBlankScript(m_texts)));
}

void ScriptEditorModel::newCueScript()
{
    select(EditorSelection::record(m_library.addCueTemplate(m_texts)));
}

void ScriptEditorModel::deleteSelected()
{
    const auto id = selectedRecord();
    if (!id)
        return;
    m_library.remove(*id);
    // After a deletion, the editor shows the prompter's current script.
    select(EditorSelection::current());
}

void ScriptEditorModel::saveCurrentToLibrary()
{
    // addFromText may give no id, and then the selection stays as it was.
    if (auto id = m_library.addFromText(m_model.script(), m_texts))
        select(EditorSelection::record(*id));
}

void ScriptEditorModel::useInPrompter()
{
    // Acts only when the record still exists and its draft text is not blank.
    if (auto id = selectedRecord(); id && actionStates().useInPrompter)
        m_model.selectScript(*id);
}

void ScriptEditorModel::importDocument(const std::filesystem::path& document)
{
    // Without an import operation, a failure is shown with no description.
    if (!m_files.importFile) {
        showFailure(std::nullopt);
        return;
    }
    // Raised for each started operation and lowered in its callback, so it counts the operations
    // still in flight.
    fileOperationsRunning = fileOperationsRunning() + 1;
    std::weak_ptr<ScriptEditorModel*> alive = m_alive;
    m_files.importFile(document, [alive](EditorImportOutcome outcome) {
        auto self = alive.lock();
        // The model is gone, so neither the count nor any alert is updated.
        if (!self)
            return;
        ScriptEditorModel& editor = **self;
        editor.fileOperationsRunning = editor.fileOperationsRunning() - 1;
        if (outcome.textTooLong) {
            editor.textTooLong = true;
        } else if (outcome.text) {
            // A blank document changes nothing, not even the selection.
            if (isBlankText(*outcome.text))
                return;
            if (editor.m_model.pasteScript(*outcome.text) == ScriptEntry::tooLong) {
                editor.textTooLong = true;
                return;
            }
            // The pasted text is now the current script, so the current pane is selected to show
            // it.
            editor.select(EditorSelection::current());
        } else if (outcome.errorDescription) {
            editor.showFailure(std::move(outcome.errorDescription));
        }
    });
}

void ScriptEditorModel::exportDocument(const std::filesystem::path& destination)
{
    // Blank pane text exports nothing and raises no alert.
    if (!actionStates().exportText)
        return;
    if (!m_files.exportFile) {
        showFailure(std::nullopt);
        return;
    }
    fileOperationsRunning = fileOperationsRunning() + 1;
    std::weak_ptr<ScriptEditorModel*> alive = m_alive;
    // The text is copied when the export starts, so edits made before the callback are not in the
    // written file.
    m_files.exportFile(paneText(), destination, [alive](std::optional<std::string> errorDescription) {
        auto self = alive.lock();
        if (!self)
            return;
        ScriptEditorModel& editor = **self;
        editor.fileOperationsRunning = editor.fileOperationsRunning() - 1;
        if (errorDescription)
            editor.showFailure(std::move(errorDescription));
    });
}

} // namespace tavilo
