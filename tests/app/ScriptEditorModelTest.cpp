// The script editor's logic: drafts written through to the library, enabled states, the
// selection after each action, and document work answered later through a fake.

#include "app/FakeEditorFiles.h"
#include "app/ScriptEditorModel.h"
#include "base/ManualLoop.h"
#include "base/ScriptLimit.h"
#include "core/PrompterModel.h"
#include "scripts/ScriptLibrary.h"
#include "strings/LocalizationManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavilo;

namespace {

// Builds the whole chain on one ManualLoop and one PreferencesStore: the library and the prompter
// model share the store, and the editor works on the model, library and texts, with document work
// sent through files.operations(). Members are built in declaration order, so each one is declared
// after everything it is given; reordering them would hand an unbuilt object to a constructor.
class ScriptEditorModelTest : public testing::Test {
protected:
    // The clock starts at a fixed reference time so updatedAt stamps can be compared exactly;
    // advanceSeconds(30) makes the next stamp 800000030.0.
    ManualLoop loop { Date::fromReferenceSeconds(800000000.0) };
    PreferencesStore store;
    NotificationCenter notifications;
    LocalizationManager texts { store, notifications };
    ScriptLibrary library { store, loop };
    PrompterModel model { loop, store, library, texts };
    FakeEditorFiles files;
    ScriptEditorModel editor { model, library, texts, files.operations() };

    // English is set before any test body runs, so expected texts such as "Untitled script" and
    // "OK" are the English ones.
    ScriptEditorModelTest() { texts.setLanguage(AppLanguage::en); }

    // Finds an item by id in the library's current order; throwing when the id is absent makes a
    // test that expects the item fail instead of reading a different one.
    const ScriptItem& item(const Uuid& id) const
    {
        for (const auto& it : library.items())
            if (it.id == id)
                return it;
        throw std::runtime_error("no such item");
    }
    // Reads the bytes the library persisted under its storage key, or an empty string when nothing
    // is stored, so a test can search them to see whether a change reached storage.
    std::string stored() const { return stringFromBytes(store.readData(ScriptLibrary::kStorageKey).value_or(Bytes {})); }
};

} // namespace

TEST_F(ScriptEditorModelTest, SelectingLoadsTheDraftsAndWritesNothing)
{
    const Uuid a = library.add("Keynote", "Good morning.");
    const Uuid b = library.add("Toast", "Cheers.");
    const std::string before = stored();
    // The clock moves before selecting, so any write made during select would carry a later
    // updatedAt than the start time checked below.
    loop.advanceSeconds(60);

    editor.select(EditorSelection::record(a));
    EXPECT_EQ(editor.draftTitle(), "Keynote");
    EXPECT_EQ(editor.draftContent(), "Good morning.");
    EXPECT_EQ(editor.pane(), EditorPane::record);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(item(a).updatedAt, Date::fromReferenceSeconds(800000000.0));

    // Selecting the current text clears both drafts; selecting another record then loads that
    // record's title.
    editor.select(EditorSelection::current());
    EXPECT_EQ(editor.draftTitle(), "");
    EXPECT_EQ(editor.draftContent(), "");
    editor.select(EditorSelection::record(b));
    EXPECT_EQ(editor.draftTitle(), "Toast");
}

TEST_F(ScriptEditorModelTest, EveryKeystrokeOfASavedScriptIsStoredAndTheItemKeepsItsPlace)
{
    const Uuid a = library.add("Keynote", "Good morning.");
    library.add("Toast", "Cheers.");
    editor.select(EditorSelection::record(a));

    // Each edit of a saved script is stamped with the loop's time: 30 seconds after the start
    // gives 800000030.0, and the next 30 give 800000060.0.
    loop.advanceSeconds(30);
    editor.setDraftTitle("Keynote 2");
    EXPECT_EQ(item(a).title, "Keynote 2");
    EXPECT_EQ(item(a).updatedAt, Date::fromReferenceSeconds(800000030.0));
    // library.add puts new items in front, so Toast sits at index 0 and Keynote at 1; an edit must
    // leave that order unchanged.
    EXPECT_EQ(library.items()[1].id, a); // not moved to the front
    EXPECT_NE(stored().find("Keynote 2"), std::string::npos);

    loop.advanceSeconds(30);
    editor.setDraftContent("Good morning, all.");
    EXPECT_EQ(item(a).content, "Good morning, all.");
    EXPECT_EQ(item(a).updatedAt, Date::fromReferenceSeconds(800000060.0));
    EXPECT_NE(stored().find("Good morning, all."), std::string::npos);

    // The current text's editor writes the prompter's script, never the library.
    editor.select(EditorSelection::current());
    editor.setCurrentText("Live text");
    EXPECT_EQ(model.script(), "Live text");
    EXPECT_EQ(item(a).content, "Good morning, all.");
}

TEST_F(ScriptEditorModelTest, EnabledStatesFollowThePaneAndItsText)
{
    // Content made of spaces, a newline and a tab counts as blank, which turns off export and use
    // in the prompter but not deletion.
    const Uuid spaces = library.add("Blank", "  \n\t ");
    const Uuid full = library.add("Talk", "Hello");
    const Uuid gone = library.add("Gone", "Soon removed");
    // The id is kept from before removal, so the last case selects a record that no longer exists.
    library.remove(gone);

    const struct {
        const char* name;
        std::optional<EditorSelection> selection;
        std::string script;
        EditorPane pane;
        EditorActionStates states;
    } cases[] = {
        { "current, empty", EditorSelection::current(), "", EditorPane::current, {} },
        { "current, blank", EditorSelection::current(), " \n ", EditorPane::current, {} },
        { "current, text", EditorSelection::current(), "Hi", EditorPane::current,
            { .exportText = true, .saveToLibrary = true } },
        { "nothing selected", std::nullopt, "Hi", EditorPane::current, { .exportText = true, .saveToLibrary = true } },
        { "saved, only spaces", EditorSelection::record(spaces), "Hi", EditorPane::record, { .deleteScript = true } },
        { "saved, text", EditorSelection::record(full), "", EditorPane::record,
            { .deleteScript = true, .exportText = true, .useInPrompter = true } },
        { "saved, no longer in the library", EditorSelection::record(gone), "", EditorPane::current, {} },
    };
    // Each case sets the prompter text before selecting. A saved script's pane judges its own
    // content, not the prompter's: "saved, only spaces" has "Hi" in the prompter yet only delete
    // is on. A missing record and no selection at all both fall back to the current pane.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.script = c.script;
        editor.select(c.selection);
        EXPECT_EQ(editor.pane(), c.pane);
        EXPECT_EQ(editor.actionStates(), c.states);
    }
}

TEST_F(ScriptEditorModelTest, DeletingReturnsToTheCurrentTextAndLeavesThePrompterAlone)
{
    const Uuid a = library.add("Keynote", "Good morning.");
    const Uuid b = library.add("Toast", "Cheers.");
    editor.select(EditorSelection::record(b));
    // Making b the active script first shows that deleting it does not take its text out of the
    // prompter.
    editor.useInPrompter();
    ASSERT_EQ(model.activeScriptID(), b);

    editor.deleteSelected();
    EXPECT_EQ(editor.selection(), EditorSelection::current());
    EXPECT_EQ(editor.draftContent(), "");
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items()[0].id, a);
    EXPECT_EQ(model.script(), "Cheers.");
    // No stored bytes contain "Toast" any more, so the removal was persisted.
    EXPECT_EQ(stored().find("Toast"), std::string::npos);

    // With the current text selected there is nothing to delete.
    editor.deleteSelected();
    EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(ScriptEditorModelTest, NewScriptsGoInFrontSelectedInTheCurrentLanguage)
{
    // A blank script is added in front, selected, and titled in the current language.
    editor.newBlankScript();
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(editor.selection(), EditorSelection::record(library.items()[0].id));
    EXPECT_EQ(editor.draftTitle(), "Untitled script");
    EXPECT_EQ(editor.draftContent(), "");

    // After the switch the cue script gets the zhHans title and the localized template body, while
    // the earlier script keeps the English title it was stored with.
    texts.setLanguage(AppLanguage::zhHans);
    editor.newCueScript();
    EXPECT_EQ(editor.selection(), EditorSelection::record(library.items()[0].id));
    EXPECT_EQ(editor.draftTitle(), "随讲示例");
    EXPECT_EQ(editor.draftContent(), texts.text(LK::libCueTemplateBody));
    // rows() lists newest first, so front() is the cue script and back() the blank one.
    EXPECT_TRUE(editor.rows().front().isCue);
    EXPECT_EQ(editor.rows().front().badge, "随讲");
    EXPECT_EQ(editor.rows().back().title, "Untitled script"); // a stored title keeps its language

    // Saving the current text takes its first line as the title; a blank text saves nothing.
    editor.select(EditorSelection::current());
    // The title is the first line that is not blank, trimmed: the two leading newlines are skipped
    // and the spaces around the line dropped, while the saved content keeps the text exactly.
    model.script = "\n\n  第一行标题  \n正文";
    editor.saveCurrentToLibrary();
    EXPECT_EQ(editor.draftTitle(), "第一行标题");
    EXPECT_EQ(editor.draftContent(), "\n\n  第一行标题  \n正文");
    EXPECT_EQ(library.items().size(), 3u);
    // Saving selected the new record, so the current text is selected again before trying a blank
    // save.
    editor.select(EditorSelection::current());
    model.script = "   ";
    editor.saveCurrentToLibrary();
    // A text of spaces alone adds no item and leaves the current text selected.
    EXPECT_EQ(library.items().size(), 3u);
    EXPECT_EQ(editor.selection(), EditorSelection::current());
}

TEST_F(ScriptEditorModelTest, RowsShowTheCueBadgeForAnOutlineAndTheReadBadgeOtherwise)
{
    // A heading line with a bracketed time makes the content an outline, which earns the Cue
    // badge; the badge is worked out from content on each rows() call.
    const Uuid cue = library.add("Pitch", "## Intro [1:00]\nHello");
    const Uuid read = library.add("", "Just words");
    // setContent five seconds later stamps the cue script with 800000005.0, while the other row
    // keeps the start time.
    loop.advanceSeconds(5);
    library.setContent("Plain now", cue);
    const auto rows = editor.rows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows follow library order, newest first; an empty title shows as "Untitled script", and the
    // cue script, now plain, reads "Read" with isCue false.
    EXPECT_EQ(rows[0], (EditorListRow { read, "Untitled script", "Read", false, Date::fromReferenceSeconds(800000000.0) }));
    EXPECT_EQ(rows[1], (EditorListRow { cue, "Pitch", "Read", false, Date::fromReferenceSeconds(800000005.0) }));
    // Putting the outline back turns the badge back to Cue.
    library.setContent("## Intro [1:00]\nHello", cue);
    EXPECT_EQ(editor.rows()[1].badge, "Cue");
}

TEST_F(ScriptEditorModelTest, UseInPrompterPutsTheSelectedScriptInThePrompter)
{
    const Uuid blank = library.add("Blank", " ");
    const Uuid talk = library.add("Talk", "Hello there");
    model.script = "Before";
    // A saved script holding only a space is not put in the prompter, which keeps "Before".
    editor.select(EditorSelection::record(blank));
    editor.useInPrompter();
    EXPECT_EQ(model.script(), "Before");

    editor.select(EditorSelection::record(talk));
    editor.useInPrompter();
    EXPECT_EQ(model.script(), "Hello there");
    // A script with text replaces the prompter text, becomes the active script and stays selected.
    EXPECT_EQ(model.activeScriptID(), talk);
    EXPECT_EQ(editor.selection(), EditorSelection::record(talk));
}

TEST_F(ScriptEditorModelTest, AnImportedDocumentReplacesThePrompterTextAndSelectsIt)
{
    const Uuid talk = library.add("Talk", "Hello there");
    editor.select(EditorSelection::record(talk));
    editor.useInPrompter();

    // Import only records a request and counts it as running; nothing changes until the fake
    // answers.
    editor.importDocument("/docs/talk.pdf");
    ASSERT_EQ(files.imports.size(), 1u);
    EXPECT_EQ(files.imports.front().document, "/docs/talk.pdf");
    EXPECT_EQ(editor.fileOperationsRunning(), 1);
    EXPECT_EQ(model.script(), "Hello there"); // nothing until the answer comes

    // The answer replaces the prompter text, clears the active script id so the text no longer
    // belongs to a library item, selects the current text and adds no item.
    files.answerImport({ .text = "Text of the PDF" });
    EXPECT_EQ(editor.fileOperationsRunning(), 0);
    EXPECT_EQ(model.script(), "Text of the PDF");
    EXPECT_EQ(model.activeScriptID(), std::nullopt);
    EXPECT_EQ(editor.selection(), EditorSelection::current());
    EXPECT_EQ(library.items().size(), 1u);
    EXPECT_FALSE(editor.alert());

    // A blank document shows nothing and changes nothing.
    editor.select(EditorSelection::record(talk));
    editor.importDocument("/docs/blank.docx");
    files.answerImport({ .text = " \n " });
    EXPECT_EQ(model.script(), "Text of the PDF");
    // The record stays selected, since a blank answer changes nothing.
    EXPECT_EQ(editor.selection(), EditorSelection::record(talk));
    EXPECT_FALSE(editor.alert());
}

TEST_F(ScriptEditorModelTest, ExportWritesThePanesTextAndAFailureShowsTheAlert)
{
    const Uuid talk = library.add("Talk", "Saved text");
    model.script = "Prompter text";
    // With nothing selected the prompter text is exported; after selecting a record, its edited
    // draft is what gets exported.
    editor.exportDocument("/out/script.txt");
    editor.select(EditorSelection::record(talk));
    editor.setDraftContent("Saved text, edited");
    editor.exportDocument("/out/talk.pdf");
    ASSERT_EQ(files.exports.size(), 2u);
    EXPECT_EQ(files.exports[0].text, "Prompter text");
    EXPECT_EQ(files.exports[0].destination, "/out/script.txt");
    EXPECT_EQ(files.exports[1].text, "Saved text, edited");
    // Both exports stay running until each is answered.
    EXPECT_EQ(editor.fileOperationsRunning(), 2);

    // An answer of nullopt counts as success and shows no alert; a string is a failure whose text
    // becomes the alert message.
    files.answerExport(std::nullopt);
    EXPECT_FALSE(editor.alert());
    files.answerExport("Export format .pdf is not supported.");
    // The count drops by one per answer, so both are finished here.
    EXPECT_EQ(editor.fileOperationsRunning(), 0);
    EXPECT_EQ(editor.alert(),
        (EditorAlert { "File Operation Failed", "Export format .pdf is not supported.", "OK" }));
    editor.dismissAlert();
    EXPECT_FALSE(editor.alert());

    // A blank pane is not exported.
    editor.setDraftContent("   ");
    editor.exportDocument("/out/blank.txt");
    // The answers removed the two earlier requests from files.exports, so an empty list shows the
    // blank draft made no request.
    EXPECT_TRUE(files.exports.empty());
}

TEST_F(ScriptEditorModelTest, AlertTextsForAnImportFailureInBothLanguages)
{
    editor.importDocument("/docs/notes.txt");
    files.answerImport({ .errorDescription = "Import format .txt is not supported." });
    EXPECT_EQ(editor.alert(), (EditorAlert { "File Operation Failed", "Import format .txt is not supported.", "OK" }));
    // The alert is read in the current language: title and button switch to zhHans, while the
    // message, which came from the document work, stays as given.
    texts.setLanguage(AppLanguage::zhHans);
    EXPECT_EQ(editor.alert(), (EditorAlert { "文件操作失败", "Import format .txt is not supported.", "好" }));
    editor.dismissAlert();

    // A failure without a description, and no document work at all, say so in general terms.
    editor.importDocument("/docs/odd");
    // An empty description gets the general localized message.
    files.answerImport({ .errorDescription = "" });
    EXPECT_EQ(editor.alert(), (EditorAlert { "文件操作失败", "无法完成此文件操作。", "好" }));
    editor.dismissAlert();
    // An editor built without file operations answers an import at once with the same general
    // alert.
    ScriptEditorModel withoutFiles(model, library, texts);
    withoutFiles.importDocument("/docs/talk.docx");
    EXPECT_EQ(withoutFiles.alert()->message, "无法完成此文件操作。");
}

// Every way text reaches the editor's script or a saved one refuses text longer than a script
// may be: what was there stays, and the alert says why.
TEST_F(ScriptEditorModelTest, TextLongerThanAScriptMayBeIsRefusedWhereverItComesFrom)
{
    // One byte over kMaxScriptBytes.
    const std::string tooLong(kMaxScriptBytes + 1, 'x');
    const Uuid saved = library.add("Saved", "Saved text");
    // Four ways in: typing into the current text, typing into a saved script's draft, an import
    // answered with the textTooLong flag, and an import whose text is itself too long.
    const std::function<void()> entries[] = {
        [&] { editor.setCurrentText(tooLong); },
        [&] {
            editor.select(EditorSelection::record(saved));
            editor.setDraftContent(tooLong);
        },
        [&] {
            editor.importDocument("/docs/huge.txt");
            files.answerImport({ .textTooLong = true });
        },
        [&] {
            editor.importDocument("/docs/huge.txt");
            files.answerImport({ .text = tooLong });
        },
    };
    // Each entry starts from the same prompter text with the current text selected, and must leave
    // both that text and the saved script's content as they were.
    for (size_t i = 0; i < std::size(entries); ++i) {
        SCOPED_TRACE(i);
        model.script = "Prompter text";
        editor.select(EditorSelection::current());
        entries[i]();
        EXPECT_EQ(model.script(), "Prompter text");
        EXPECT_EQ(item(saved).content, "Saved text");
        EXPECT_EQ(editor.alert(), (EditorAlert { "Text Too Long", "A script can hold at most 16 MB of text.", "OK" }));
        editor.dismissAlert();
        EXPECT_FALSE(editor.alert());
    }
    editor.setCurrentText(tooLong);
    // The alert text follows a language change made after it was raised.
    texts.setLanguage(AppLanguage::zhHans);
    EXPECT_EQ(editor.alert(), (EditorAlert { "文字过长", "稿件最多只能容纳 16 MB 文字。", "好" }));
    // As long as a script may be is taken.
    editor.dismissAlert();
    // Exactly kMaxScriptBytes is accepted, so the limit includes its own size.
    editor.setCurrentText(std::string(kMaxScriptBytes, 'x'));
    EXPECT_EQ(model.script().size(), kMaxScriptBytes);
    EXPECT_FALSE(editor.alert());
}

TEST_F(ScriptEditorModelTest, AnAnswerAfterTheEditorIsGoneIsDropped)
{
    FakeEditorFiles late;
    {
        // The editor is destroyed at the end of this block, before its import is answered.
        ScriptEditorModel shortLived(model, library, texts, late.operations());
        shortLived.importDocument("/docs/talk.txt");
    }
    // The late answer is dropped instead of reaching the prompter.
    late.answerImport({ .text = "Late text" });
    EXPECT_NE(model.script(), "Late text");
}

TEST_F(ScriptEditorModelTest, ChangesFireForEditsFromAnywhere)
{
    int changes = 0;
    // Counts each change notification while the subscription held in watching lives.
    auto watching = editor.changes().subscribe([&](Unit) { ++changes; });
    EXPECT_EQ(changes, 0);
    // A library change, a prompter text change and a language change each fire exactly once.
    library.add("From the studio", "text");
    EXPECT_EQ(changes, 1);
    model.script = "From the panel";
    EXPECT_EQ(changes, 2);
    texts.setLanguage(AppLanguage::zhHans);
    EXPECT_EQ(changes, 3);
}
